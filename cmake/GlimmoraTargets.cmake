# Helpers shared by every module's CMakeLists.
#
# Target names: a module's library is glimmora_<module> (its Qt half glimmora_<module>_qt),
# its test executable <module>_tests (glimmora_test_suite adds the suffix), a benchmark
# <what>_bench.

# Our own code builds with warnings as errors; third-party headers are included as SYSTEM.
function(glimmora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # GCC 12 at -O3 (the Release build type) reports overlapping copies inside libstdc++'s own
  # string concatenation (GCC bug 105651); the warning says nothing about our code there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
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

# glimmora_test_suite(<suite>
#   LIBS lib...                 what the tests link (the test support and GoogleTest come along)
#   [FOLDER dir]                where the test files are, relative to this CMakeLists (tests)
#   [SOURCES helper.cpp...]     more sources that are not test files themselves
#   [ENV VAR=value...]          the environment every test runs in
#   [DEFINITIONS NAME=value...] compile definitions of the test executable
#   [DEPENDS target...]         programs the tests start, built first
#   [RESOURCE_LOCK lock]        tests holding the same lock never run at the same time
#   [TEST_PREFIX prefix]        put before every test's name in CTest
#   [OWN_MAIN])                 the tests define main() themselves
#
# Every <dir>/*Test.cpp goes into one GoogleTest executable, <suite>_tests, so adding or
# moving a test file needs no edit here; every TEST becomes its own CTest entry. Nothing
# is built when the tests are switched off.
function(glimmora_test_suite suite)
  cmake_parse_arguments(ARG "OWN_MAIN" "FOLDER;RESOURCE_LOCK;TEST_PREFIX"
    "LIBS;SOURCES;ENV;DEFINITIONS;DEPENDS" ${ARGN})
  if(NOT GLIMMORA_BUILD_TESTS)
    return()
  endif()
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER tests)
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER}/*Test.cpp)
  if(NOT test_sources)
    message(FATAL_ERROR "${suite}: no *Test.cpp in ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER}")
  endif()

  set(name ${suite}_tests)
  add_executable(${name} ${test_sources} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} glimmora_testsupport GTest::gtest GTest::gmock)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  glimmora_warnings(${name})
  target_compile_definitions(${name} PRIVATE GLIMMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ${ARG_DEFINITIONS})
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()

  set(prefix_arguments)
  if(ARG_TEST_PREFIX)
    set(prefix_arguments TEST_PREFIX ${ARG_TEST_PREFIX})
  endif()
  gtest_discover_tests(${name} ${prefix_arguments}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)

  # The environment and the lock are set from a file of our own that CTest reads after the
  # list of discovered tests: passed through gtest_discover_tests' PROPERTIES, a list value
  # of more than one variable arrives split into separate words, and an empty one swallows
  # the property after it.
  set(properties)
  if(ARG_ENV)
    string(APPEND properties " ENVIRONMENT [==[${ARG_ENV}]==]")
  endif()
  if(ARG_RESOURCE_LOCK)
    string(APPEND properties " RESOURCE_LOCK [==[${ARG_RESOURCE_LOCK}]==]")
  endif()
  if(properties)
    set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
    file(WRITE ${properties_file}
      "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES${properties})\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_file})
  endif()
endfunction()
