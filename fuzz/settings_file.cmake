# The download program's settings file is read from disk: its parser gets
# outside input.
crvn2_add_fuzz(settings_file_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_file_fuzz.cpp
  LIBS wshttp)
