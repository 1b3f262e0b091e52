# The profile INI: any bytes as the settings file, every read, then one
# write that must leave every other value as it was.
crvn2_add_fuzz(profile_ini_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_ini_fuzz.cpp
  LIBS crvn2_core
  RUNS 104000)
