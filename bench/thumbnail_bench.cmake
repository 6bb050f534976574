# The thumbnail sinks are measured against libvips' thumbnail (scripts/install-deps
# --bench) and FreeImage's in the same run.
pkg_check_modules(VIPS REQUIRED IMPORTED_TARGET vips)
set(QV_BENCH_LIBS qv_imaging PkgConfig::VIPS)
