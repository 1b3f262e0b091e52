/* The library's ready-made windows. Four single-instance windows (BASIC
   console, parameter card, user-EEPROM editor, user-bit editor) are created
   by the first call of their function and shown by every call; they live
   until the library is unloaded. The plasma cutting-condition dialog is
   shown modally and hands its values back through the ten pointers.

   The window-pointer variables hold the single instances (null until the
   first call creates one; the THC status window exists from load). The
   host reads them and never frees a window. */
#pragma once
#include <stdint.h>

#include "crvn2/export.h"

#ifdef __cplusplus
#define CRVN2_DATA extern "C" __attribute__((visibility("default")))
#else
#define CRVN2_DATA extern __attribute__((visibility("default")))
#endif

CRVN2_API void _CRVN_BasicControlDlg(void);
/* Each flag shows (non-zero) or hides one button of the card: export,
   import, BASIC interpreter. file_name (may be null: empty) is the parameter
   file the card's send also exports to. Reads all parameters, then shows. */
CRVN2_API void _CRVN_ParametersDlg(int32_t show_export, int32_t show_import, int32_t show_interp_basic,
                                   const char* file_name);
/* period: the refresh period in ms, taken at the first call when above 5. */
CRVN2_API void _CRVN_UserEEPROMDlg(int32_t period);
CRVN2_API void _CRVN_UserMBBitDlg(void);
/* Returns the dialog's modal result: 1 when confirmed, and only then the ten
   targets are written (the arc voltage 0.0 when THC is off); any other
   result (2 when cancelled, or when a value does not convert) writes
   nothing. A null target is skipped. */
CRVN2_API int32_t _CRVN_PlasmaSettingDlg(double* pierce_height, double* pierce_time, double* cut_height,
                                         double* cut_speed, double* arc_voltage, double* current,
                                         int32_t* single_probing, int32_t* thc_active,
                                         int32_t* torch_return_check, int32_t* test_run);

CRVN2_DATA void* _BasicDlg;
CRVN2_DATA void* _FormParamCard;
CRVN2_DATA void* _FormUserEEPROM;
CRVN2_DATA void* _FormUserMBbits;
CRVN2_DATA void* _THCStatusDlg;
