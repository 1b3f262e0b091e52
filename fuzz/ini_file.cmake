# The INI file: any bytes as a file, every typed read, then typed writes,
# erase, save and load as a round trip. Inputs reach past the 4 KiB line bound.
crvn2_add_fuzz(ini_file_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ini_file_fuzz.cpp
  LIBS crvn2_core
  RUNS 150000
  MAX_LEN 16384)
