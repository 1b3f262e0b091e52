// The environment's locale names while the module makes its own
// QApplication. Qt's constructor calls setlocale(LC_ALL, ""), which sets
// the process's locale (every thread's, the host's included) from LC_ALL,
// LC_<category> and LANG. For its scope the environment names the locale
// the process has now, category by category, so that call sets the same
// locale again and the host's other threads never see another one; the
// variables are then put back as they were.
//
// Only what differs is written, preferably over a variable that exists
// (setenv replaces one pointer of the environment; the old text stays
// valid), so a concurrent getenv of another thread sees the old value or
// the new one. A variable the environment lacks is added only when no
// existing one can carry the name: adding may move the environment's
// table under a thread that reads it, which no library can rule out.
#pragma once
#include <string>
#include <vector>

namespace crvn::forms::qt {

class HostLocaleEnvironment {
 public:
  HostLocaleEnvironment();
  ~HostLocaleEnvironment();
  HostLocaleEnvironment(const HostLocaleEnvironment&) = delete;
  HostLocaleEnvironment& operator=(const HostLocaleEnvironment&) = delete;

 private:
  struct Saved {
    std::string name;
    bool was_set;
    std::string value;
  };
  // Sets name to value, keeping what it held for the restore.
  void set(const char* name, const std::string& value);
  std::vector<Saved> saved_;
};

}  // namespace crvn::forms::qt
