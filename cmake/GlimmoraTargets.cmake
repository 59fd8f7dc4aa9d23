# Helpers shared by every module's CMakeLists.

# Our own code builds with warnings as errors; third-party headers are included as SYSTEM.
function(glimmora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# glimmora_library(name SOURCES a.cpp b.cpp LIBS dep1 dep2)
# A static library whose headers are included from the repository root
# ("platform/dispatch/SerialQueue.h", "GlimmoraCore/Index.h").
function(glimmora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  glimmora_warnings(${name})
endfunction()

# glimmora_test(name SOURCES a_test.cpp LIBS lib1 [ENV VAR=value ...])
# One GoogleTest executable; every TEST becomes its own CTest entry.
function(glimmora_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} glimmora_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  glimmora_warnings(${name})
  target_compile_definitions(${name} PRIVATE GLIMMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ENVIRONMENT "${ARG_ENV}")
endfunction()
