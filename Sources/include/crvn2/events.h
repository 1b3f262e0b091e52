/* The cutting-process sequence as exported by libCRVN2.so: the host
   announces each step (or a break) and reads the current sequence state;
   three small exports carry values between the host and the main script
   during cutting. */
#pragma once
#include <stdint.h>

#include "crvn2/export.h"

/* Sequence states: the steps 0-8, the break, and the state at load. */
#define CRVN_EVENT_MANUALCONTROL 0
#define CRVN_EVENT_STARTPROCESS 1
#define CRVN_EVENT_RAPIDTOXY 2
#define CRVN_EVENT_TOOLDOWN 3
#define CRVN_EVENT_DRILLING 4
#define CRVN_EVENT_FEEDING 5
#define CRVN_EVENT_LIFTUP 6
#define CRVN_EVENT_PARKTOOL 7
#define CRVN_EVENT_ENDPROCESS 8
#define CRVN_EVENT_BREAKPROCESS 0xFFFF
#define CRVN_EVENT_NONE 0x3333

/* Announces a step (run by a worker thread of the library; returns at
   once) or a break (run on the caller's thread). Always 0. */
CRVN2_API int32_t _CRVN_ProcessEvent(int32_t state);
/* The current sequence state. */
CRVN2_API int32_t _CRVN_EventProcessing(void);
/* The cutting speed the script set with CRVN_SetCuttingSpeed. */
CRVN2_API int32_t _CRVN_GetCuttingSpeed(void);
/* Stores the ten torch-down parameters (the first is the tool number) that
   the script reads with CRVN_GetZParams. Always 0. */
CRVN2_API int32_t _CRVN_SetTorchDownParams(int32_t p0, int32_t p1, int32_t p2, int32_t p3, int32_t p4,
                                           int32_t p5, int32_t p6, int32_t p7, int32_t p8, int32_t p9);
/* Reads no argument and changes nothing. Always 0. */
CRVN2_API int32_t _CRVN_SetLanguage(void);
