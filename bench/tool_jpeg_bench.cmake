# The batch tools live in the tools library.
set(QV_BENCH_LIBS qv_tools)
