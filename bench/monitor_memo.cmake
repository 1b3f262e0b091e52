# Cost of the second status monitor for a busy host: status queries with the
# trace on against the emulated board, with the monitor open (its memo
# receiving every trace line) and without it, in alternating blocks.
if(TARGET crvn2_core AND TARGET board_emulator)
  add_executable(monitor_memo_bench ${CMAKE_CURRENT_LIST_DIR}/monitor_memo_bench.cpp)
  target_include_directories(monitor_memo_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(monitor_memo_bench PRIVATE crvn2_core board_emulator)
endif()
