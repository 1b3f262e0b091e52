# The files the cutting dialogs read: the material tables, and the cutting
# sections of "CRVN2.INI" with the machine file "TARVEN.CNC".
crvn2_add_fuzz(material_table_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/material_table_fuzz.cpp
  LIBS crvn2_core
  RUNS 48000)
crvn2_add_fuzz(cutting_settings_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cutting_settings_fuzz.cpp
  LIBS crvn2_core
  RUNS 90000)
