/* A plain C host with no display: it loads libCRVN2.so with dlopen, opens
   every window the library has (the status monitor through its debug
   settings), checks the window pointers, and unloads the library while the
   windows exist; twice, as a host may load the library again. Exits 0 when
   everything held. Usage: forms_c_host <path to libCRVN2.so> */
#include <dlfcn.h>
#include <libgen.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#define CHECK(cond)                                              \
  do {                                                           \
    if (!(cond)) {                                               \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      return 1;                                                  \
    }                                                            \
  } while (0)

typedef void (*VoidFn)(void);
typedef void (*ParamsFn)(int32_t, int32_t, int32_t, const char*);
typedef void (*PeriodFn)(int32_t);
typedef int32_t (*PlasmaFn)(double*, double*, double*, double*, double*, double*, int32_t*, int32_t*, int32_t*,
                            int32_t*);

/* The debug settings beside this program ask for the second status monitor. */
static int write_settings(void) {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return 0;
  exe[n] = 0;
  char path[PATH_MAX + 32];
  snprintf(path, sizeof(path), "%s/CRVN2Debug.ini", dirname(exe));
  FILE* f = fopen(path, "w");
  if (f == NULL) return 0;
  fputs("[Debug]\r\nVerbose=0\r\nMonitor=2\r\nMonitorPeriode=20\r\n", f);
  fclose(f);
  return 1;
}

static int round_trip(const char* so) {
  void* lib = dlopen(so, RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  void** thc = (void**)dlsym(lib, "_THCStatusDlg");
  CHECK(thc != NULL && *thc != NULL); /* exists from load */

  VoidFn basic = (VoidFn)dlsym(lib, "_CRVN_BasicControlDlg");
  VoidFn bits = (VoidFn)dlsym(lib, "_CRVN_UserMBBitDlg");
  ParamsFn params = (ParamsFn)dlsym(lib, "_CRVN_ParametersDlg");
  PeriodFn eeprom = (PeriodFn)dlsym(lib, "_CRVN_UserEEPROMDlg");
  PlasmaFn plasma = (PlasmaFn)dlsym(lib, "_CRVN_PlasmaSettingDlg");
  CHECK(basic && bits && params && eeprom && plasma);
  basic();
  bits();
  params(0, 0, 1, "");
  eeprom(200);
  eeprom(300);

  const char* names[] = {"_BasicDlg", "_FormParamCard", "_FormUserEEPROM", "_FormUserMBbits"};
  for (int i = 0; i < 4; ++i) {
    void** p = (void**)dlsym(lib, names[i]);
    CHECK(p != NULL && *p != NULL);
  }

  double d[6] = {-1, -1, -1, -1, -1, -1};
  int32_t k[4] = {-1, -1, -1, -1};
  /* No display: the dialog ends as a user who cancels would. */
  CHECK(plasma(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &k[0], &k[1], &k[2], &k[3]) == 2);
  for (int i = 0; i < 6; ++i) CHECK(d[i] == -1);
  for (int i = 0; i < 4; ++i) CHECK(k[i] == -1);

  CHECK(dlclose(lib) == 0);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s <libCRVN2.so>\n", argv[0]);
    return 2;
  }
  CHECK(write_settings());
  for (int round = 0; round < 2; ++round) {
    if (round_trip(argv[1]) != 0) {
      fprintf(stderr, "round %d failed\n", round);
      return 1;
    }
  }
  puts("windows loaded and unloaded twice");
  return 0;
}
