/* A minimal C host built against the installed libCRVN2 (through pkg-config
   or the CMake package): it links the library directly, includes only the
   umbrella header, connects to the first board (an emulated one in CI),
   reads its status and the cutting-sequence state, and disconnects. Exits
   non-zero on the first call that does not answer as expected. */
#include <stdio.h>
#include <stdlib.h>

#include <crvn2/crvn2.h>

static int failed(const char* call, long long got, long long expected) {
  fprintf(stderr, "%s returned %lld, expected %lld\n", call, got, expected);
  return 1;
}

int main(void) {
  const uint32_t version = (uint32_t)_CRVN_GetDLLVersion();
  printf("library version %u.%u.%u.%u\n", version >> 24, (version >> 16) & 0xFF, (version >> 8) & 0xFF,
         version & 0xFF);
  const int32_t boards = _MPUSBGetDeviceCount("vid_04d8&pid_0001");
  printf("boards found: %d\n", boards);
  if (boards < 1) return failed("_MPUSBGetDeviceCount", boards, 1);
  int32_t r = _CRVN_Connect(0);
  if (r != 1) return failed("_CRVN_Connect(0)", r, 1);
  int32_t values[2] = {0, 0};
  r = _CRVN_GetBoardStatus(0x3, values);
  if (r != 1) return failed("_CRVN_GetBoardStatus(0x3)", r, 1);
  printf("status word 0x%08X, free buffer %d\n", (uint32_t)values[0], values[1]);
  r = _CRVN_EventProcessing();
  if (r != CRVN_EVENT_NONE) return failed("_CRVN_EventProcessing", r, CRVN_EVENT_NONE);
  r = _CRVN_Disconnect();
  if (r != 1) return failed("_CRVN_Disconnect", r, 1);
  printf("host done\n");
  return 0;
}
