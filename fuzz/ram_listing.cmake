# The RAM listing parser: any bytes as the board's answer to "list", then
# the editor's clean-ups over the lines.
crvn2_add_fuzz(ram_listing_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ram_listing_fuzz.cpp
  LIBS crvn2_core
  RUNS 84000)
