# The *.bas reader: any bytes as a file, written back and read again.
crvn2_add_fuzz(bas_file_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bas_file_fuzz.cpp
  LIBS crvn2_core
  RUNS 600000)
