# Tokenising recognised lines, lemmatising new words, lowercasing and NFC.
glimmora_bench(text_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextBench.cpp
  LIBS glimmora_text benchmark::benchmark benchmark::benchmark_main)
