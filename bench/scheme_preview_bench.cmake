# The scheme and its page generators live in the web library.
set(QV_BENCH_LIBS qv_web)
