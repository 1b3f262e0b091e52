# The script-callable functions take whatever a script passes: every
# function of the table with arbitrary argument values of every Lua type.
crvn2_add_fuzz(script_functions_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_functions_fuzz.cpp
  LIBS crvn2_core
  RUNS 200000)
