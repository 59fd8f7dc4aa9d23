# The word and date index against SQLite FTS5 on the same synthetic postings.
find_package(SQLite3 REQUIRED)

glimmora_bench(glimmora-index-bench
  SOURCES IndexBench.cpp
  LIBS GlimmoraCore glimmora_text SQLite::SQLite3)
