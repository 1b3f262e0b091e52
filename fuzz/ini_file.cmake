# The INI reader: any bytes as a file, then every typed read.
crvn2_add_fuzz(ini_file_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ini_file_fuzz.cpp
  LIBS crvn2_core)
