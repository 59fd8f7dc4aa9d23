# The search window from the end of the typing pause to results in the grid, over a folder
# indexed from a warm words cache, and the process's resident memory with the window shown.
if(TARGET glimmora_shell_app AND TARGET glimmora_shell_views)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  glimmora_bench(typing_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/TypingBench.cpp
    LIBS glimmora_bench_folder glimmora_shell_app glimmora_shell_views glimmora_library glimmora_qt glimmora_thumbnails_qt Qt6::Widgets)
endif()
