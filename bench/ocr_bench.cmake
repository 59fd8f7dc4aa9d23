# OCR benchmark over a folder of screenshots: our recognizer beside the tesseract command
# (see bench/run-ocr-bench).
glimmora_bench(ocr_bench SOURCES OcrBench.cpp LIBS glimmora_vision Threads::Threads)
