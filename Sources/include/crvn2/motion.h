/* The motion functions of libCRVN2.so: positions, homing and torch-height
   control; the commands queued into the board's motion buffer (moves,
   ramps, the XY arc, waits, output, analog, user-memory, override and THC
   changes); the freeze and release of that buffer; the immediate moves,
   the probe and the stops. Every function returns a BoardResult:
   1 success, 0 failure (not connected, board mutex not obtained, transfer
   failed, refused argument), 5 probe ended in error.

   Per-axis arguments are given X, Y, Z, A, B; an axis mask has bit 0 for
   X up to bit 4 for B. buffer_use, where present, is optional (may be
   NULL): it receives the board buffer space the move takes. */
#pragma once
#include <stdint.h>

#include "crvn2/export.h"

/* Positions, homing and torch height */
CRVN2_API int32_t _CRVN_WritePosition(int32_t mask, int32_t x, int32_t y, int32_t z, int32_t a, int32_t b);
/* Waits until the board's buffer is empty and no homing runs, then homes. */
CRVN2_API int32_t _CRVN_MachineHome(int32_t mask, int32_t x_max, int32_t y_max, int32_t z_max, int32_t a_max,
                                    int32_t b_max);
CRVN2_API int32_t _CRVN_SetTHCTarget(int32_t target);
CRVN2_API int32_t _CRVN_SetTHCStateBuf(int32_t state, int32_t second);

/* Buffered moves */
CRVN2_API int32_t _CRVN_MoveSpeedRelBuf(int32_t speed, int32_t dx, int32_t dy, int32_t dz, int32_t da, int32_t db,
                                        int32_t* buffer_use);
/* Collects the move in the library's local packet; it leaves with the next
   flush (any other board command, _CRVN_FlushLocalBuf, or a later local
   move that would make the packet too long). */
CRVN2_API int32_t _CRVN_MoveSpeedRelLocalBuf(int32_t speed, int32_t dx, int32_t dy, int32_t dz, int32_t da,
                                             int32_t db, int32_t* buffer_use);
CRVN2_API int32_t _CRVN_MoveProfileRelBuf(int32_t speed, int32_t dx, int32_t dy, int32_t dz, int32_t da,
                                          int32_t db, int32_t* buffer_use);
CRVN2_API int32_t _CRVN_MoveProfileAbsBuf(int32_t mask, int32_t speed, int32_t x, int32_t y, int32_t z, int32_t a,
                                          int32_t b, int32_t* buffer_use);
CRVN2_API int32_t _CRVN_MoveSpeedAbsBuf(int32_t mask, int32_t speed, int32_t x, int32_t y, int32_t z, int32_t a,
                                        int32_t b, int32_t* buffer_use);
CRVN2_API int32_t _CRVN_MoveSpeedAbsLocalBuf(int32_t mask, int32_t speed, int32_t x, int32_t y, int32_t z,
                                             int32_t a, int32_t b, int32_t* buffer_use);
/* Four arrays of five values indexed X, Y, Z, A, B; none may be NULL. */
CRVN2_API int32_t _CRVN_RampUpAbsBuf(int32_t mask, const int32_t* positions, const int32_t* first_speed,
                                     const int32_t* second_speed, const int32_t* time);
CRVN2_API int32_t _CRVN_RampDownAbsBuf(int32_t mask, const int32_t* positions, const int32_t* first_speed,
                                       const int32_t* second_speed, const int32_t* time);
CRVN2_API int32_t _CRVN_MoveArcXYBuf(int32_t direction, int32_t i, int32_t j, int32_t x, int32_t y,
                                     int32_t start_speed, int32_t acceleration, int32_t speed);

/* Other buffered commands */
CRVN2_API int32_t _CRVN_SetOverrideStateBuf(int32_t state);
CRVN2_API int32_t _CRVN_SetOutputBuf(int32_t output, int32_t state);
CRVN2_API int32_t _CRVN_SetOutputAllBuf(int32_t bits);
CRVN2_API int32_t _CRVN_SetAnalogBuf(int32_t output, int32_t value);
/* time in tenths of a second */
CRVN2_API int32_t _CRVN_WaitBuf(int32_t time);
CRVN2_API int32_t _CRVN_WaitInputStateBuf(int32_t input, int32_t state, int32_t timeout, int32_t option1,
                                          int32_t option2);
CRVN2_API int32_t _CRVN_WriteUserMemBuf(int32_t number, int32_t value);

/* Freeze and release of the motion buffer (a frozen buffer is also released
   by the look-ahead once enough speed moves are queued). */
CRVN2_API int32_t _CRVN_FreezeBuf(void);
CRVN2_API int32_t _CRVN_Unfreeze(void);

/* Immediate moves, probing and stops */
CRVN2_API int32_t _CRVN_LockBoard(void);
CRVN2_API int32_t _CRVN_MoveProfileAbsAsync(int32_t axes, int32_t start_speed, int32_t acceleration, int32_t speed,
                                            int32_t deceleration, int32_t position);
CRVN2_API int32_t _CRVN_MoveProfileRelAsync(int32_t axes, int32_t start_speed, int32_t acceleration, int32_t speed,
                                            int32_t deceleration, int32_t distance);
CRVN2_API int32_t _CRVN_UpdateSpeed(int32_t axes, int32_t speed);
CRVN2_API int32_t _CRVN_Probe(int32_t axes, int32_t direction, int32_t input, int32_t input_state,
                              int32_t travel_limit, int32_t speed, int32_t start_speed, int32_t acceleration,
                              int32_t deceleration);
/* Probes, waits until the board has ended the probe and reads the result:
   1 with *result, 5 when the probe ended in error; result must not be NULL
   on a connected board. */
CRVN2_API int32_t _CRVN_ProbeAndReadBack(int32_t axes, int32_t direction, int32_t input, int32_t input_state,
                                         int32_t travel_limit, int32_t speed, int32_t start_speed,
                                         int32_t acceleration, int32_t deceleration, int32_t* result);
CRVN2_API int32_t _CRVN_SlowStopMotors(int32_t axes);
CRVN2_API int32_t _CRVN_SlowStopAllAndClear(void);
CRVN2_API int32_t _CRVN_StopMotorsAllAndClear(void);
