# Date detection per recognised line and per query keystroke.
glimmora_bench(date_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DateDetectorBench.cpp
  LIBS glimmora_text benchmark::benchmark benchmark::benchmark_main)
