# Board round trips through the library against raw transport calls to the
# same emulated board, and a simulated call against an empty function.
if(TARGET crvn2_core AND TARGET board_emulator)
  add_executable(board_roundtrip_bench ${CMAKE_CURRENT_LIST_DIR}/board_roundtrip_bench.cpp)
  target_include_directories(board_roundtrip_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(board_roundtrip_bench PRIVATE crvn2_core board_emulator)
endif()
