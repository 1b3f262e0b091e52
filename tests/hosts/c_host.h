/* What the C host's cases share: checks, the library's symbols, the plasma
   dialog on a host thread, the X window tree through xdotool. */
#pragma once
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "c_check.h"

typedef void (*VoidFn)(void);
typedef void (*ParamsFn)(int32_t, int32_t, int32_t, const char*);
typedef int32_t (*ConnectFn)(int32_t);
typedef int32_t (*PlasmaFn)(double*, double*, double*, double*, double*, double*, int32_t*, int32_t*, int32_t*,
                            int32_t*);

/* One call of the plasma dialog on a thread of the host's. */
struct PlasmaCall {
  PlasmaFn fn;
  double numbers[6];
  int32_t flags[4];
  int32_t result;
};

/* The unload budget (50 polls of 5 ms for the threads) with a margin for a
   loaded machine. */
static const int64_t kUnloadBoundMs = 1500;
/* An unload with the dialog open ends in a fraction of a second; the
   bound leaves a wide margin for a loaded machine. */
static const int64_t kModalUnloadBoundMs = 10000;

static const char kCardTitle[] = "Parametres Corvane";
static const char kPlasmaTitle[] = "Kelmo Conditions de coupe";

void* open_library(const char* path);
void* symbol(void* lib, const char* name);
int64_t now_ms(void);
int threads(void);
void list_threads(void);
/* Opens the plasma dialog on a new host thread, every value it could write
   set to -1 beforehand. */
pthread_t start_plasma_dialog(void* lib, struct PlasmaCall* call);
int visible_windows(const char* title);
void wait_for_windows(const char* title, int n);
void click_in(const char* title, int x, int y);

/* The cases with work in flight at the unload or the exit
   (c_host_inflight.c). */
int case_early(const char* path);
int case_quick_exit(const char* path);
int case_step(const char* how, const char* path);
int case_jog(const char* path);
int case_hook(const char* how, const char* path);
/* Runs prepare in a new process that then exits with the library still
   loaded; the time from its exit() to its end, which must be status 0. */
int64_t exit_took_ms(void (*prepare)(const char* path), const char* path);

/* The cases with script work that does not return (c_host_scripts.c). */
int case_exec(const char* path);
int case_hook_exit(const char* path);
int case_param_wait(const char* path);
int case_question(const char* how, const char* path);
