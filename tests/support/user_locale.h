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

#include "temp_dir.h"

namespace crvn::testing {

class UserLocale {
 public:
  static constexpr const char* kComma = "fr_FR.UTF-8";

  // Sets the variables given (name, value), every other locale variable
  // unset, LOCPATH at the made locales; all put back at the end.
  using Variables = std::vector<std::pair<std::string, std::string>>;
  explicit UserLocale(const Variables& variables) {
    for (const char* name : kVariables) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      ::unsetenv(name);
    }
    if (Available()) ::setenv("LOCPATH", Folder().c_str(), 1);
    for (const auto& [name, value] : variables) ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~UserLocale() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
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
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace crvn::testing
