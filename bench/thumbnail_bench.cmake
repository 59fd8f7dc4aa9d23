# Thumbnails of 100 screenshots at 300 x 200 points: cold through the Qt generator and the
# data source, and again from the data source's memory cache.
glimmora_bench(thumbnail_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ThumbnailBench.cpp
  LIBS glimmora_library glimmora_thumbnails_qt glimmora_testsupport)
target_compile_definitions(thumbnail_bench PRIVATE GLIMMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
