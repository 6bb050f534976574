# The control's window lives in the browser's window library.
set(QV_BENCH_LIBS qv_browser_wx)
