# The synthetic screenshot corpus for the OCR benchmark. Qt stays in this program (and its
# test) only.
find_package(Qt6 REQUIRED COMPONENTS Gui Widgets)

set(corpus_sources
  corpus/PageComposer.cpp
  corpus/Scene.cpp
  corpus/Theme.cpp
  corpus/Vocabulary.cpp)

glimmora_bench(glimmora-corpus SOURCES corpus/main.cpp ${corpus_sources} LIBS Qt6::Gui Threads::Threads)
target_include_directories(glimmora-corpus PRIVATE ${PROJECT_SOURCE_DIR})

if(GLIMMORA_BUILD_TESTS)
  file(GLOB corpus_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/tests/*Test.cpp)
  if(corpus_test_sources)
    glimmora_test(corpus_tests SOURCES ${corpus_test_sources} ${corpus_sources} LIBS Qt6::Gui
      ENV "QT_QPA_PLATFORM=offscreen")
  endif()
endif()
