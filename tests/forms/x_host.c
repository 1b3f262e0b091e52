/* A host for the library's windows on a real display: it loads
   libCRVN2.so, connects to the first board (an emulated one through
   CRVN2_DEVICE_DIR) and prints "ready". Then it answers lines on stdin:
     eeprom PERIOD  opens the user-EEPROM editor with that refresh period
     basic          opens the BASIC console window
     read ADDRESS   prints the board's EEPROM byte there ("RESULT VALUE")
     event STATE    announces a step of the cutting sequence (the main
                    script's Event function runs on the library's worker)
     plasma         opens the plasma dialog from a thread of its own, as a
                    host whose user interface runs elsewhere; prints
                    "plasma RESULT" once the dialog has closed
     quit           disconnects and ends
   Every command but plasma prints one line when done.
   Usage: forms_x_host <path to libCRVN2.so> */
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int32_t (*ConnectFn)(int32_t);
typedef int32_t (*DisconnectFn)(void);
typedef void (*PeriodFn)(int32_t);
typedef void (*OpenFn)(void);
typedef int32_t (*ReadFn)(int32_t, int32_t, uint8_t*);
typedef int32_t (*EventFn)(int32_t);
typedef int32_t (*PlasmaFn)(double*, double*, double*, double*, double*, double*, int32_t*, int32_t*, int32_t*,
                            int32_t*);

static PlasmaFn plasma_dialog;

static void* run_plasma(void* unused) {
  (void)unused;
  double numbers[6] = {0};
  int32_t flags[4] = {0};
  const int32_t r = plasma_dialog(&numbers[0], &numbers[1], &numbers[2], &numbers[3], &numbers[4], &numbers[5],
                                  &flags[0], &flags[1], &flags[2], &flags[3]);
  printf("plasma %d\n", (int)r);
  fflush(stdout);
  return NULL;
}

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
  OpenFn basic = (OpenFn)dlsym(lib, "_CRVN_BasicControlDlg");
  ReadFn read = (ReadFn)dlsym(lib, "_CRVN_ReadEEPROM");
  EventFn event = (EventFn)dlsym(lib, "_CRVN_ProcessEvent");
  plasma_dialog = (PlasmaFn)dlsym(lib, "_CRVN_PlasmaSettingDlg");
  if (!connect || !disconnect || !editor || !basic || !read || !event || !plasma_dialog) return 1;
  if (connect(0) != 1) {
    fprintf(stderr, "no board\n");
    return 1;
  }
  printf("ready\n");
  fflush(stdout);
  pthread_t plasma_thread;
  int plasma_started = 0;
  char line[128];
  while (fgets(line, sizeof line, stdin) != NULL) {
    if (strncmp(line, "eeprom ", 7) == 0) {
      editor((int32_t)strtol(line + 7, NULL, 10));
      printf("ok\n");
    } else if (strncmp(line, "basic", 5) == 0) {
      basic();
      printf("ok\n");
    } else if (strncmp(line, "read ", 5) == 0) {
      uint8_t b = 0;
      const int32_t r = read((int32_t)strtol(line + 5, NULL, 10), 1, &b);
      printf("%d %d\n", (int)r, (int)b);
    } else if (strncmp(line, "event ", 6) == 0) {
      printf("%d\n", (int)event((int32_t)strtol(line + 6, NULL, 10)));
    } else if (strncmp(line, "plasma", 6) == 0 && !plasma_started) {
      plasma_started = pthread_create(&plasma_thread, NULL, run_plasma, NULL) == 0;
      continue;
    } else if (strncmp(line, "quit", 4) == 0) {
      break;
    }
    fflush(stdout);
  }
  if (plasma_started) pthread_join(plasma_thread, NULL);
  disconnect();
  return 0;
}
