glimmora_bench(cache_bench SOURCES CacheBench.cpp LIBS GlimmoraCore)
