# The download program's settings file is read from disk: its parser gets
# outside input; what parsed then loses its keys one by one, as a delete does.
crvn2_add_fuzz(settings_file_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_file_fuzz.cpp
  LIBS wshttp
  RUNS 400000)
