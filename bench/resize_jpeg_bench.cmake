# The resize filter's read of a JPEG is measured against libvips' resize
# (scripts/install-deps --bench) in the same run.
pkg_check_modules(VIPS REQUIRED IMPORTED_TARGET vips)
set(QV_BENCH_LIBS qv_formats PkgConfig::VIPS)
