# The trace's cost with its file: trace on with the file, trace off, and the
# older buffered form, in blocks that turn which side runs first.
if(TARGET crvn2_core)
  add_executable(trace_file_bench ${CMAKE_CURRENT_LIST_DIR}/trace_file_bench.cpp)
  target_include_directories(trace_file_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(trace_file_bench PRIVATE crvn2_core)
endif()
