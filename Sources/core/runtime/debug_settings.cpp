// Reading "CRVN2Debug.ini": one table of keys in reading order, each with
// its section, its converter and where the value goes.
#include "core/runtime/debug_settings.h"

#include <cmath>
#include <sys/stat.h>

#include "platform/ini_file.h"
#include "platform/ui_port.h"

namespace crvn {

const char* const kDebugSettingsFile = "CRVN2Debug.ini";
const char* const kDebugSettingsFormatError = "Erreur format dans fichier CRVNDebug.ini";
const char* const kDebugSettingsErrorCaption = "Erreur";

namespace {

using platform::IniFile;

void read_verbose(const IniFile& ini, DebugSettings& s) { s.verbose = ini.read_integer("Debug", "Verbose", s.verbose); }

void read_monitor(const IniFile& ini, DebugSettings& s) { s.monitor = ini.read_integer("Debug", "Monitor", s.monitor); }

void read_monitor_period(const IniFile& ini, DebugSettings& s) {
  int32_t v = ini.read_integer("Debug", "MonitorPeriode", s.monitor_period_ms);
  // A period of 0 would make the poller spin; a negative one is no period.
  s.monitor_period_ms = v > 0 ? v : kDefaultMonitorPeriodMs;
}

void read_lookahead_time(const IniFile& ini, DebugSettings& s) {
  double v = ini.read_float("DllControl", "Lookaheadtime", s.lookahead_time);
  float f = static_cast<float>(v);
  if (!std::isfinite(f)) {
    // Beyond the range of the 32-bit value it is stored in: as malformed.
    throw platform::IniConversionError("DllControl", "Lookaheadtime", ini.read_string("DllControl", "Lookaheadtime", ""));
  }
  s.lookahead_time = f;
}

void read_script_timer_period(const IniFile& ini, DebugSettings& s) {
  int32_t v = ini.read_integer("DllControl", "ScriptTimerPeriod", s.script_timer_period_ms);
  // Shorter periods (and negative ones, which would be a near-endless pause)
  // would let the timer scripts starve the board.
  s.script_timer_period_ms = v < kMinScriptTimerPeriodMs ? kShortScriptTimerPeriodMs : v;
}

// The reading order: a malformed value stops the reading here.
using KeyReader = void (*)(const IniFile&, DebugSettings&);
constexpr KeyReader kKeysInOrder[] = {
    read_verbose, read_monitor, read_monitor_period, read_lookahead_time, read_script_timer_period,
};

bool is_existing_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool read_debug_settings(const std::string& path, DebugSettings* out) {
  if (!is_existing_file(path)) return false;
  IniFile ini;
  ini.load(path);  // an unreadable file reads as an empty one
  try {
    for (KeyReader read : kKeysInOrder) read(ini, *out);
  } catch (const platform::IniConversionError&) {
    platform::ui().message_box(kDebugSettingsFormatError, kDebugSettingsErrorCaption,
                               platform::kMbOk | platform::kMbIconError);
  }
  return true;
}

}  // namespace crvn
