// The board's USB transport as exported by libCRVN2.so. A handle is
// pointer-sized; MPUSB_INVALID_HANDLE (all bits set) stands for a closed pipe.
#pragma once
#include <stdint.h>

#include "crvn2/export.h"

// Callers treat it as opaque: they keep what _MPUSBOpen returns and pass it back to each call
// below that takes a handle.
typedef void* MPUSB_HANDLE;
// The cast through intptr_t turns -1 into a pointer with every bit set whatever the pointer's
// width, so the comparison holds on 32-bit and 64-bit builds alike.
#define MPUSB_INVALID_HANDLE ((MPUSB_HANDLE)(intptr_t)-1)

CRVN2_API int32_t _MPUSBGetDeviceCount(const char* vid_pid);
// Compare the result with MPUSB_INVALID_HANDLE before passing it to any other call.
CRVN2_API MPUSB_HANDLE _MPUSBOpen(uint32_t instance, const char* vid_pid, const char* ep,
                                  uint32_t dwDir, uint32_t dwReserved);
CRVN2_API int32_t _MPUSBGetDeviceDescriptor(MPUSB_HANDLE handle, void* pDevDsc, uint32_t dwLen,
                                            uint32_t* pLength);
CRVN2_API int32_t _MPUSBGetConfigurationDescriptor(MPUSB_HANDLE handle, uint8_t bConfigurationNumber,
                                                   void* pConfigDesc, uint32_t dwLen, uint32_t* pLength);
CRVN2_API int32_t _MPUSBGetStringDescriptor(MPUSB_HANDLE handle, uint8_t bStringIndex, uint16_t wLangId,
                                            void* pStringDsc, uint32_t dwLen, uint32_t* pLength);
CRVN2_API int32_t _MPUSBSetConfiguration(MPUSB_HANDLE handle, uint8_t bConfigSetting);
// The read and write calls share one shape: a buffer of dwLen bytes, a length handed back through
// pLength, and a wait given in milliseconds.
CRVN2_API int32_t _MPUSBRead(MPUSB_HANDLE handle, void* pData, uint32_t dwLen, uint32_t* pLength,
                             uint32_t dwMilliseconds);
CRVN2_API int32_t _MPUSBWrite(MPUSB_HANDLE handle, const void* pData, uint32_t dwLen, uint32_t* pLength,
                              uint32_t dwMilliseconds);
CRVN2_API int32_t _MPUSBReadInt(MPUSB_HANDLE handle, void* pData, uint32_t dwLen, uint32_t* pLength,
                                uint32_t dwMilliseconds);
CRVN2_API int32_t _MPUSBClose(MPUSB_HANDLE handle);
