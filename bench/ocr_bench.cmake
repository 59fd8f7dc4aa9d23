# OCR benchmark over a folder of screenshots (see bench/run-ocr-bench). Our recognizer is
# measured once the vision library provides it; until then only the tesseract command is.
set(ocr_bench_recognizer_source ${PROJECT_SOURCE_DIR}/platform/vision/TesseractRecognizer.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ocr_bench_recognizer_source})
file(STRINGS ${ocr_bench_recognizer_source} ocr_bench_recognizer_defined REGEX "makeTesseractRecognizer\\(\\)")

if(ocr_bench_recognizer_defined)
  glimmora_bench(ocr_bench SOURCES OcrBench.cpp LIBS glimmora_vision Threads::Threads)
  target_compile_definitions(ocr_bench PRIVATE GLIMMORA_BENCH_HAVE_RECOGNIZER)
else()
  glimmora_bench(ocr_bench SOURCES OcrBench.cpp LIBS Threads::Threads)
  target_include_directories(ocr_bench PRIVATE ${PROJECT_SOURCE_DIR})
endif()
