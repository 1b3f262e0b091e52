# Decoding of board replies (console, user bits, SPI, masked queries).
crvn2_add_fuzz(reply_decode_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/reply_decode_fuzz.cpp
  LIBS crvn2_core
  RUNS 100000)
