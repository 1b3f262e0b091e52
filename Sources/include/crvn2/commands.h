/* The board functions of libCRVN2.so: connection and simulation, status,
   I/O, memory and parameters, console, user bits, SPI, pulse stream and
   boot loader. Every function returns a BoardResult unless stated:
   1 success, 0 failure (not connected, board mutex not obtained, transfer
   failed, refused argument), 2 short reply, 3 unexpected reply,
   4 completion wait timed out. */
#pragma once
#include <stdint.h>

#include "crvn2/export.h"

/* Packet and transaction */
CRVN2_API int32_t _CRVN_FlushLocalBuf(void);

/* Connection, simulation and status */
CRVN2_API int32_t _CRVN_SetVerboseMode(int32_t mode);
CRVN2_API int32_t _CRVN_SetSimulationMode(int32_t mode);
CRVN2_API int32_t _CRVN_Connect(int32_t instance);
CRVN2_API int32_t _CRVN_Disconnect(void);
CRVN2_API int32_t _CRVN_SetUserApplicationID(int32_t id);
CRVN2_API int32_t _CRVN_ErrorReset(int32_t mask);
/* values: one int32 per set bit of mask (at most 15 set bits). */
CRVN2_API int32_t _CRVN_GetBoardStatus(int32_t mask, int32_t* values);
CRVN2_API int32_t _CRVN_SetOverrideValue(int32_t value);
CRVN2_API int32_t _CRVN_GetOverrideValue(int32_t* value);
CRVN2_API int32_t _CRVN_GetBufferStatus(int32_t* value);
CRVN2_API int32_t _CRVN_ConfigPrompt(int32_t value);
CRVN2_API int32_t _CRVN_SetUSBSpeedMode(int32_t flag);
/* values: one uint32 per set bit of mask (at most 15 set bits). */
CRVN2_API int32_t _CRVN_GetSysInfo(int32_t mask, uint32_t* values);
CRVN2_API int32_t _CRVN_GetExecTime(int32_t* value);
/* Returns the library version 0x01030000. */
CRVN2_API int32_t _CRVN_GetDLLVersion(void);

/* I/O, memory and parameters */
CRVN2_API int32_t _CRVN_GetOutputAll(int32_t* bits);
CRVN2_API int32_t _CRVN_GetInput(int32_t input, int32_t* state);
CRVN2_API int32_t _CRVN_GetInputAll(int32_t* bits);
CRVN2_API int32_t _CRVN_GetAnalog(int32_t channel, int32_t* value);
CRVN2_API int32_t _CRVN_SetOutputAll(int32_t bits);
CRVN2_API int32_t _CRVN_SetOutput(int32_t output, int32_t state);
CRVN2_API int32_t _CRVN_SetAnalog(int32_t output, int32_t value);
CRVN2_API int32_t _CRVN_WriteUserMem(int32_t number, int32_t value);
CRVN2_API int32_t _CRVN_ReadUserMem(int32_t number, int32_t* value);
/* At most 62 bytes per read and 60 per write. */
CRVN2_API int32_t _CRVN_ReadEEPROM(int32_t address, int32_t count, uint8_t* bytes);
CRVN2_API int32_t _CRVN_WriteEEPROM(int32_t address, int32_t count, const uint8_t* bytes, int32_t wait,
                                    int32_t timeout_ms);
/* Parameter numbers go to the board in 16 bits: a number outside 0 to 65535
   is refused (0, nothing sent, also in simulation); the write traces its
   line first, its hook is not called. */
CRVN2_API int32_t _CRVN_ReadParameter(int32_t number, int32_t* value);
CRVN2_API int32_t _CRVN_WriteParameter(int32_t number, int32_t value, int32_t wait, int32_t timeout_ms);

/* Console, user bits, SPI, pulse stream, boot loader */
/* kind 0 reads the console into buffer (byte 0 the count, at most 61,
   then the bytes; 62 bytes of room); kind 1 sends buffer[1..buffer[0]]
   (at most 60) and leaves the board's free space in bytes 0 (high) and 1. */
CRVN2_API int32_t _CRVN_BasicControl(int32_t kind, uint8_t* buffer);
/* area: 12 bytes. kind 0 sends the area, kind 1 reads it, kind 2 writes the
   bit whose address is area[0..1] (high byte first) to area[2]. */
CRVN2_API int32_t _CRVN_MBControl(int32_t kind, uint8_t* area);
/* length 0 to 61. */
CRVN2_API int32_t _CRVN_ExtSPIControl(int32_t length, const uint8_t* out_bytes, uint8_t* in_bytes);
/* count at most 3776; rate at least 1221 (the period 80,000,000 / rate
   must fit 16 bits); buffer_use optional. */
CRVN2_API int32_t _CRVN_PushPulsesData(const uint8_t* bytes, int32_t count, uint32_t rate, int32_t* buffer_use);
CRVN2_API int32_t _CRVN_SwitchToBootLoaderMode(int32_t value);
