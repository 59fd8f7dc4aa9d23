# A watched folder indexed from cold (real OCR) and from a warm words cache.
glimmora_bench(folder_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/FolderBench.cpp LIBS glimmora_bench_folder)
