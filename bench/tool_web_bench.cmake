# The gallery writer lives in the web library.
set(QV_BENCH_LIBS qv_web)
