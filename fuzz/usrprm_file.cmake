# The user-EEPROM file reader: any bytes as a *.UsrPrm file.
crvn2_add_fuzz(usrprm_file_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/usrprm_file_fuzz.cpp
  LIBS crvn2_core
  RUNS 750000)
