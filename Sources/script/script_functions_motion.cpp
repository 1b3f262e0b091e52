// Script-callable functions over the buffered motion, the immediate stops,
// the probe, the torch-height control and the axis lock and offsets.
#include "core/motion/axis_mask.h"
#include "core/motion/axis_offsets.h"
#include "core/commands/board_link.h"
#include "core/runtime/trace.h"
#include "crvn2/commands.h"
#include "crvn2/motion.h"
#include "platform/ui_port.h"
#include "script/script_args.h"
#include "script/script_function_list.h"

namespace crvn::script {
namespace {

// Box text shared by CRVN_SetOutput and CRVN_SetAnalog when a third argument is given but cannot
// be read.
constexpr const char* kBufferFlagInvalid = "Indicateur de bufferisation invalide";

// No failure text: WaitBuf's board result is never checked, so only a non-number delay raises a
// box.
constexpr NumberCommand kWaitBuf{&_CRVN_WaitBuf, "Valeur de temporisation invalide", nullptr,
                                 "CRVN_WaitBuf Script Error"};
constexpr NumberCommand kSetTHCTarget{&_CRVN_SetTHCTarget, "THC Target invalide", "Erreur traitement CRVN_SetTHCTarget",
                                      "CRVN_SetTHCTarget Script Error"};
constexpr NumberCommand kSetOverrideStateBuf{&_CRVN_SetOverrideStateBuf, "Override state invalide",
                                             "Erreur traitement CRVN_SetOverrideStateBuf",
                                             "CRVN_SetOverrideStateBuf Script Error"};
constexpr PlainCommand kUnfreeze{&_CRVN_Unfreeze, "Erreur traitement CRVN_Unfreeze", "CRVN_Unfreeze Script Error"};
constexpr PlainCommand kFreezeBuf{&_CRVN_FreezeBuf, "Erreur traitement CRVN_FreezeBuf", "CRVN_FreezeBuf Script Error"};
// Both texts are null, so the board result is ignored and RunPlainCommand never shows a box for
// it.
constexpr PlainCommand kSlowStopAllAndClear{&_CRVN_SlowStopAllAndClear, nullptr, nullptr};
// The script's board lock is the immediate stop of every axis with the
// buffer cleared, which leaves the machine at rest as a lock should.
constexpr PlainCommand kLockBoard{&_CRVN_StopMotorsAllAndClear, "Erreur traitement CRVN_LockBoard",
                                  "CRVN_LockBoard Script Error"};

using MoveFn = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t*);

// yzab holds Y, Z, A and B in that order, read from arguments 4 to 7; every field starts at 0.
struct Move {
  int32_t mask = 0, speed = 0, x = 0, yzab[4] = {};
};

// Reads mask, speed, X and the coordinates of Y, Z, A, B that the mask
// selects. On failure returns the box text.
const char* read_move(lua_State* L, const char* count_error, Move* m) {
  // Mask, speed and X are always required, so a call with fewer than three arguments fails with
  // the caller's count text.
  if (ArgCount(L) < 3) return count_error;
  if (!ArgNumber(L, 1, &m->mask)) return "Axes invalides";
  if (!ArgNumber(L, 2, &m->speed)) return "Speed invalide";
  if (!ArgNumber(L, 3, &m->x)) return "Destination X invalide";
  static const char* const kMissing[4] = {
      "Coordonn\xE9" "e Y attendue mais non trouv\xE9" "e", "Coordonn\xE9" "e Z attendue mais non trouv\xE9" "e",
      "Coordonn\xE9" "e A attendue mais non trouv\xE9" "e", "Coordonn\xE9" "e B attendue mais non trouv\xE9" "e"};
  // Bit k+1 of the mask selects coordinate k (Y bit 1, Z bit 2, A bit 3, B bit 4), and an absent
  // coordinate that is not selected is sent as 0. With mask 5 and three arguments, Y is skipped
  // because bit 1 is clear, but Z stops the read with its box.
  for (int k = 0; k < 4; ++k) {
    if (ArgNumber(L, 4 + k, &m->yzab[k])) continue;
    m->yzab[k] = 0;
    if (m->mask & (2 << k)) return kMissing[k];
  }
  return nullptr;
}

int run_move(lua_State* L, MoveFn fn, const char* count_error, const char* failed) {
  Move m;
  if (const char* error = read_move(L, count_error, &m)) {
    ScriptErrorBox(error, kScriptMessage);
    return 0;
  }
  DepthScope depth;
  // A failed board call shows the failure box; either way the script gets no results.
  if (fn(m.mask, m.speed, m.x, m.yzab[0], m.yzab[1], m.yzab[2], m.yzab[3], nullptr) != 1)
    ScriptErrorBox(failed, kScriptMessage);
  return 0;
}

// A short busy pause after a probe started without waiting for its result.
void probe_pause() {
  // The volatile counter keeps the empty loop from being removed, so the pause lasts a million
  // increments, and its length in time depends on the processor.
  for (volatile int32_t i = 0; i < 1000000; i = i + 1) {
  }
}

}  // namespace

int LuaWaitBuf(lua_State* L) { return RunNumberCommand(L, kWaitBuf); }
int LuaSetTHCTarget(lua_State* L) { return RunNumberCommand(L, kSetTHCTarget); }
int LuaSetOverrideStateBuf(lua_State* L) { return RunNumberCommand(L, kSetOverrideStateBuf); }
int LuaUnfreeze(lua_State* L) { return RunPlainCommand(L, kUnfreeze); }
int LuaFreezeBuf(lua_State* L) { return RunPlainCommand(L, kFreezeBuf); }
int LuaSlowStopAllAndClear(lua_State* L) { return RunPlainCommand(L, kSlowStopAllAndClear); }
int LuaLockBoard(lua_State* L) { return RunPlainCommand(L, kLockBoard); }

int LuaSetOutput(lua_State* L) {
  // When connected() is false the call returns nothing at once: no argument is read and no box is
  // shown.
  if (!connected()) return 0;
  int32_t n = 0;
  bool state = false, buffered = false;
  const char* error = nullptr;
  if (!ArgNumber(L, 1, &n)) {
    error = "Num\xE9ro de sortie invalide";
  } else if (!ArgBoolean(L, 2, &state)) {
    error = "Etat de sortie invalide (true ou false)";
  } else if (!ArgBoolean(L, 3, &buffered) && ArgCount(L) == 3) {
    // The flag is read whenever it is a boolean, also with more arguments
    // after it; only a call of exactly three arguments is told it is wrong.
    error = kBufferFlagInvalid;
  }
  if (error) {
    ScriptErrorBox(error, "CRVN_SetOutput Script Error");
    return 0;
  }
  DepthScope depth;
  // A failed set only beeps, whereas CRVN_SetAnalog shows a failure box.
  const int32_t r = buffered ? _CRVN_SetOutputBuf(n, state ? 1 : 0) : _CRVN_SetOutput(n, state ? 1 : 0);
  if (r != 1) platform::ui().beep();
  return 0;
}

int LuaSetAnalog(lua_State* L) {
  int32_t n = 0, value = 0, buffered = 0;
  const char* error = nullptr;
  if (!ArgNumber(L, 1, &n)) {
    error = "Num\xE9ro de sortie analogique invalide";
  } else if (!ArgNumber(L, 2, &value)) {
    error = "Valeur de sortie invalide";
  } else if (!ArgNumber(L, 3, &buffered) && ArgCount(L) == 3) {
    error = kBufferFlagInvalid;
  }
  if (error) {
    ScriptErrorBox(error, "CRVN_SetAnalog Script Error");
    return 0;
  }
  DepthScope depth;
  // Only the value 1 selects the buffered call; 0, 2 or -1 all set the output at once.
  const int32_t r = buffered == 1 ? _CRVN_SetAnalogBuf(n, value) : _CRVN_SetAnalog(n, value);
  if (r != 1) ScriptErrorBox("Erreur lors de l'appel CRVN_SetAnalog", "CRVN_SetAnalog Script Error");
  return 0;
}

int LuaWaitInputStateBuf(lua_State* L) {
  int32_t input = 0, state = 0, timeout = 0;
  const char* error = nullptr;
  // Input, State and timeout are all required; two arguments or fewer fail with the count text
  // before any of them is read.
  if (ArgCount(L) <= 2) {
    error = "Erreur arguments CRVN_WaitInputStateBuf(Input, State, timeout)";
  } else if (!ArgNumber(L, 1, &input)) {
    error = "Numero d'entr\xE9" "e invalide invalide";
  } else if (!ArgNumber(L, 2, &state)) {
    error = "Valeur \xE9tat invalide";
  } else if (!ArgNumber(L, 3, &timeout)) {
    error = "Valeur TimeOut invalide";
  }
  if (error) {
    ScriptErrorBox(error, kScriptMessage);
    return 0;
  }
  // Arguments 4 and 5 are optional flags: absent, nil or any non-boolean reads as 0, and the board
  // result is not checked.
  const int32_t option1 = ArgFlag(L, 4), option2 = ArgFlag(L, 5);
  DepthScope depth;
  _CRVN_WaitInputStateBuf(input, state, timeout, option1, option2);
  return 0;
}

int LuaMoveProfileAbsBuf(lua_State* L) {
  return run_move(L, &_CRVN_MoveProfileAbsBuf, "Erreur arguments CRVN_MoveProfileAbsBuf",
                  "Erreur traitement CRVN_MoveProfileAbsBuf");
}

int LuaMoveSpeedAbsLocalBuf(lua_State* L) {
  return run_move(L, &_CRVN_MoveSpeedAbsLocalBuf, "Erreur arguments CRVN_MoveSpeedAbsLocalBuf",
                  "Erreur traitement CRVN_MoveSpeedAbsLocalBuf");
}

int LuaProbe(lua_State* L) {
  // Exactly ten arguments are needed, nine numbers and the wait flag; any other count shows the
  // box and returns nil.
  if (ArgCount(L) != 10) {
    ScriptErrorBox("Erreur arguments CRVN_Probe(...)", kScriptMessage);
    return PushNils(L, 1);
  }
  static const char* const kInvalid[9] = {
      "Axe invalide",           "Direction invalide",     "Num\xE9ro entr\xE9" "e invalide",
      "Etat entr\xE9" "e invalide", "Course limite invalide", "Speed limite invalide",
      "FStart limite invalide", "Accel limite invalide",  "Decel limite invalide"};
  int32_t v[9] = {};
  bool wait = false;
  const char* error = nullptr;
  // The loop stops at the first unreadable number, so the box names the earliest bad argument.
  for (int i = 0; i < 9 && !error; ++i)
    if (!ArgNumber(L, i + 1, &v[i])) error = kInvalid[i];
  if (!error && !ArgBoolean(L, 10, &wait)) error = "Indicateur Attente de retour invalide";
  if (error) {
    ScriptErrorBox(error, "CRVN_Probe Script Error");
    return PushNils(L, 1);
  }
  DepthScope depth;
  // With wait true the probe's read-back result is returned; with false the probe is only started,
  // and 1 is returned after the pause.
  if (wait) {
    int32_t result = 0;
    if (_CRVN_ProbeAndReadBack(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], &result) == 1)
      return PushInt(L, result);
  } else if (_CRVN_Probe(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]) == 1) {
    probe_pause();
    return PushInt(L, 1);
  }
  // A failed board call in either mode shows this box and returns 0, not nil, so a script can tell
  // it from a rejected argument.
  ScriptErrorBox("Erreur interne Probe", "Erreur");
  return PushInt(L, 0);
}

int LuaSetTHCState(lua_State* L) {
  bool state = false;
  if (!ArgBoolean(L, 1, &state)) {
    ScriptErrorBox("Etat THC invalide", kScriptMessage);
    return 0;
  }
  // The second argument is an optional flag: when it is absent or not a boolean, it is sent as 0.
  const int32_t flag = ArgFlag(L, 2);
  DepthScope depth;
  _CRVN_SetTHCStateBuf(state ? 1 : 0, flag);
  return 0;
}

int LuaLockAxis(lua_State* L) {
  int32_t locked = 0;
  if (!ArgNumber(L, 1, &locked)) {
    ScriptErrorBox("Num\xE9ro d'axe \xE0 v\xE9rouiller invalide", "CRVN_LockAxis Script Error");
    return 0;
  }
  // The number is handed over as unsigned, so -1 arrives as 0xFFFFFFFF.
  LockAxis(static_cast<uint32_t>(locked));
  return 0;
}

int LuaSetOffset(lua_State* L) {
  int32_t v[5] = {};
  // Each of the five values that is missing or not a number is sent as 0, so a call with no
  // arguments sets all five to 0 and never shows a box.
  for (int i = 0; i < 5; ++i)
    if (!ArgNumber(L, i + 1, &v[i])) v[i] = 0;
  DepthScope depth;
  CRVN_TRACE("SetOffset %d %d %d %d %d", v[0], v[1], v[2], v[3], v[4]);
  SetOffset(v[0], v[1], v[2], v[3], v[4]);
  return 0;
}

// Any arguments are ignored.
int LuaResetOffset(lua_State*) {
  CRVN_TRACE("Reset Axis offset");
  ResetOffset();
  return 0;
}

}  // namespace crvn::script
