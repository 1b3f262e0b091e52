# The parameter file reader: any bytes as a parameter file, every value of
# its section through the value parser.
crvn2_add_fuzz(param_file_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/param_file_fuzz.cpp
  LIBS crvn2_core
  RUNS 400000)
