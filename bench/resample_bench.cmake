# The resampler is measured against libvips' resize (scripts/install-deps --bench)
# and FreeImage's rescale in the same run.
pkg_check_modules(VIPS REQUIRED IMPORTED_TARGET vips)
set(QV_BENCH_LIBS qv_imaging PkgConfig::VIPS)
