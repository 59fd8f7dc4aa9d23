# Tuning of the recognizer's preprocessing and engine settings over a screenshot corpus.
glimmora_bench(ocr_tuning SOURCES ${CMAKE_CURRENT_LIST_DIR}/OcrTuning.cpp LIBS glimmora_vision Threads::Threads)
