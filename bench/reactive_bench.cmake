# Published values and operator chains: sends, contended sends, subscribing.
glimmora_bench(reactive_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReactiveBench.cpp
  LIBS glimmora_reactive benchmark::benchmark benchmark::benchmark_main)
