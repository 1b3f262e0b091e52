# The grid text readers: any bytes as a whole file and as a stream of
# sections, then a write and a read of what was read.
crvn2_add_fuzz(grid_file_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/grid_file_fuzz.cpp
  LIBS crvn2_core
  RUNS 600000)
