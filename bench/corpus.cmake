# The synthetic screenshot corpus for the OCR benchmark. Qt stays in this program only.
find_package(Qt6 REQUIRED COMPONENTS Gui Widgets)

glimmora_bench(glimmora-corpus
  SOURCES
    corpus/main.cpp
    corpus/PageComposer.cpp
    corpus/Scene.cpp
    corpus/Theme.cpp
    corpus/Vocabulary.cpp
  LIBS Qt6::Gui Threads::Threads)
target_include_directories(glimmora-corpus PRIVATE ${PROJECT_SOURCE_DIR})
