# Status query round trips over an emulated USB board (libusb against a
# umockdev handler) beside the same over a socket board and beside the two
# transport calls, in alternating blocks.
if(TARGET CRVN2 AND TARGET usb_board_emulator)
  add_executable(usb_roundtrip_bench ${CMAKE_CURRENT_LIST_DIR}/usb_roundtrip_bench.cpp)
  target_include_directories(usb_roundtrip_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(usb_roundtrip_bench PRIVATE CRVN2 usb_board_emulator)
endif()
