# The loading worker lives in the browser library.
set(QV_BENCH_LIBS qv_browser)
