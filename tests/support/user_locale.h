// The user's locale as a test names it in the environment, the process's
// own locale left at "C" as a host that never calls setlocale has it. The
// comma-decimal locale fr_FR.UTF-8 is made once per test process with
// localedef from the system's locale sources, into a folder LOCPATH names;
// a system without those sources cannot make it (Available() false: skip).
#pragma once
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scoped_environment.h"
#include "temp_dir.h"

namespace crvn::testing {

class UserLocale {
 public:
  static constexpr const char* kComma = "fr_FR.UTF-8";

  // Sets the variables given (name, value), every other locale variable
  // unset, LOCPATH at the made locales; all put back at the end.
  using Variables = std::vector<std::pair<std::string, std::string>>;
  explicit UserLocale(const Variables& variables) {
    for (const char* name : kVariables) env_.set(name, std::nullopt);
    if (Available()) env_.set("LOCPATH", Folder());
    for (const auto& [name, value] : variables) env_.set(name, value);
  }
  // Only name set to value; none: no locale variable set.
  UserLocale(const std::string& name, const std::string& value) : UserLocale(Variables{{name, value}}) {}
  UserLocale() : UserLocale(Variables{}) {}
  UserLocale(const UserLocale&) = delete;
  UserLocale& operator=(const UserLocale&) = delete;

  // Whether fr_FR.UTF-8 could be made.
  static bool Available() { return !Folder().empty(); }
  // The folder holding it (empty: it could not be made).
  static const std::string& Folder() {
    static const TempDir dir;  // for the process: LOCPATH may name it to the end
    static const std::string made = [] {
      const std::string command = "localedef -i fr_FR -f UTF-8 '" + dir.file(kComma) + "' >/dev/null 2>&1";
      return std::system(command.c_str()) == 0 ? dir.path() : std::string();
    }();
    return made;
  }

 private:
  static constexpr const char* kVariables[] = {"LC_ALL", "LC_NUMERIC", "LANG", "LOCPATH"};
  testenv::ScopedEnvironment env_;
};

}  // namespace crvn::testing
