/* A host for the user-EEPROM editor on a real display: it loads
   libCRVN2.so, connects to the first board (an emulated one through
   CRVN2_DEVICE_DIR), opens the editor with a 100 ms refresh and prints
   "ready". Then it answers lines on stdin: "read ADDRESS" prints the board's
   byte there, "quit" disconnects and ends.
   Usage: forms_eeprom_x_host <path to libCRVN2.so> */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int32_t (*ConnectFn)(int32_t);
typedef int32_t (*DisconnectFn)(void);
typedef void (*PeriodFn)(int32_t);
typedef int32_t (*ReadFn)(int32_t, int32_t, uint8_t*);

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <libCRVN2.so>\n", argv[0]);
    return 2;
  }
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  ConnectFn connect = (ConnectFn)dlsym(lib, "_CRVN_Connect");
  DisconnectFn disconnect = (DisconnectFn)dlsym(lib, "_CRVN_Disconnect");
  PeriodFn editor = (PeriodFn)dlsym(lib, "_CRVN_UserEEPROMDlg");
  ReadFn read = (ReadFn)dlsym(lib, "_CRVN_ReadEEPROM");
  if (!connect || !disconnect || !editor || !read) return 1;
  if (connect(0) != 1) {
    fprintf(stderr, "no board\n");
    return 1;
  }
  editor(100);
  printf("ready\n");
  fflush(stdout);
  char line[128];
  while (fgets(line, sizeof line, stdin) != NULL) {
    if (strncmp(line, "read ", 5) == 0) {
      uint8_t b = 0;
      const int32_t r = read((int32_t)strtol(line + 5, NULL, 10), 1, &b);
      printf("%d %d\n", (int)r, (int)b);
      fflush(stdout);
    } else if (strncmp(line, "quit", 4) == 0) {
      break;
    }
  }
  disconnect();
  return 0;
}
