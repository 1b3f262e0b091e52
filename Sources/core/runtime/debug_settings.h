// The optional debug settings "CRVN2Debug.ini" of the host folder: trace
// mode, status-monitor kind and period, look-ahead time and script-timer
// period. The keys are read in a fixed order and a malformed value stops the
// reading, so the keys after it keep their defaults.
#pragma once
#include <cstdint>
#include <string>

namespace crvn {

extern const char* const kDebugSettingsFile;  // "CRVN2Debug.ini"
// The box shown for a malformed value, captioned "Erreur" with the error icon.
extern const char* const kDebugSettingsFormatError;  // "Erreur format dans fichier CRVNDebug.ini"
extern const char* const kDebugSettingsErrorCaption;  // "Erreur"

constexpr int32_t kDefaultMonitorPeriodMs = 250;
constexpr float kDefaultLookaheadTime = 2.0f;
constexpr int32_t kDefaultScriptTimerPeriodMs = 200;
// A ScriptTimerPeriod of kMinScriptTimerPeriodMs - 1 or less becomes this.
constexpr int32_t kShortScriptTimerPeriodMs = 50;
constexpr int32_t kMinScriptTimerPeriodMs = 5;

struct DebugSettings {
  int32_t verbose = 0;                                         // [Debug] Verbose
  int32_t monitor = 0;                                         // [Debug] Monitor
  int32_t monitor_period_ms = kDefaultMonitorPeriodMs;         // [Debug] MonitorPeriode
  float lookahead_time = kDefaultLookaheadTime;                // [DllControl] Lookaheadtime
  int32_t script_timer_period_ms = kDefaultScriptTimerPeriodMs;  // [DllControl] ScriptTimerPeriod
};

// Reads the settings file at path into *out, which keeps its defaults for
// every key that is absent, empty or comes after a malformed one. A
// malformed value shows the format-error box once (through the UI port).
// Each value takes its bounds right after it is read: a MonitorPeriode of 0
// or less becomes 250, a ScriptTimerPeriod of 4 or less (negatives included)
// becomes 50. Returns false, with *out untouched, when path is not an
// existing file; true otherwise (also when it could not be read).
bool read_debug_settings(const std::string& path, DebugSettings* out);

}  // namespace crvn
