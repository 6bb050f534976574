# The image window and its panels live in the browser library.
set(QV_BENCH_LIBS qv_browser)
