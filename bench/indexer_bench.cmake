# Indexing a folder's worth of synthetic items at each indexing speed.
glimmora_bench(indexer_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IndexerBench.cpp
  LIBS GlimmoraCore)
