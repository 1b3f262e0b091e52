# Cost of the second status monitor for a busy host: status queries with the
# trace on against the emulated board, with the monitor open (its memo
# receiving every trace line) and without it, in alternating blocks.
if(TARGET crvn2_core AND TARGET board_emulator)
  add_executable(monitor_memo_bench ${CMAKE_CURRENT_LIST_DIR}/monitor_memo_bench.cpp)
  target_include_directories(monitor_memo_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(monitor_memo_bench PRIVATE crvn2_core board_emulator)
  # The views are loaded from beside the program (here the bench itself).
  if(TARGET CRVN2_views)
    add_dependencies(monitor_memo_bench CRVN2_views)
    add_custom_command(TARGET monitor_memo_bench POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:CRVN2_views> $<TARGET_FILE_DIR:monitor_memo_bench>/)
  endif()
endif()
