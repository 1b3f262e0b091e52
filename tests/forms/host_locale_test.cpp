// The environment that names the process's current locale while the
// module's own QApplication is made: Qt's setlocale(LC_ALL, "") within it
// sets the locale the process had, and the environment is as before after.
// Only the locales every system has are used (C, C.UTF-8).
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "forms/qt/qt_host_locale.h"

namespace crvn::forms::qt {
namespace {

const char* const kVariables[] = {"LC_ALL",      "LANG",        "LC_CTYPE",   "LC_NUMERIC",     "LC_TIME",
                                  "LC_COLLATE",  "LC_MONETARY", "LC_MESSAGES", "LC_PAPER",      "LC_NAME",
                                  "LC_ADDRESS",  "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"};

using Environment = std::map<std::string, std::string>;  // the locale variables that are set

Environment locale_environment() {
  Environment e;
  for (const char* v : kVariables) {
    if (const char* value = std::getenv(v)) e[v] = value;
  }
  return e;
}

void set_environment(const Environment& e) {
  for (const char* v : kVariables) ::unsetenv(v);
  for (const auto& [name, value] : e) ::setenv(name.c_str(), value.c_str(), 1);
}

struct Case {
  const char* what;
  // The process's locale: every category, then one category changed.
  const char* locale;
  int mixed_category;
  const char* mixed_locale;
  Environment environment;
  // Variables the scope may write; the rest stay as they are.
  std::vector<std::string> written;
};

class HostLocale : public ::testing::TestWithParam<Case> {
 protected:
  HostLocale() : saved_(locale_environment()), saved_locale_(std::setlocale(LC_ALL, nullptr)) {}
  ~HostLocale() override {
    set_environment(saved_);
    std::setlocale(LC_ALL, saved_locale_.c_str());
  }
  const Environment saved_;
  const std::string saved_locale_;
};

TEST_P(HostLocale, QtsSetlocaleKeepsTheProcesssLocaleAndTheEnvironmentComesBack) {
  const Case& c = GetParam();
  ASSERT_NE(std::setlocale(LC_ALL, c.locale), nullptr) << c.what;
  if (c.mixed_locale != nullptr) {
    ASSERT_NE(std::setlocale(c.mixed_category, c.mixed_locale), nullptr) << c.what;
  }
  set_environment(c.environment);
  const std::string before = std::setlocale(LC_ALL, nullptr);
  {
    const HostLocaleEnvironment scope;
    const Environment during = locale_environment();
    for (const char* v : kVariables) {
      bool may_write = false;
      for (const std::string& w : c.written) may_write = may_write || w == v;
      if (!may_write) {
        EXPECT_EQ(during.count(v), c.environment.count(v)) << c.what << ": " << v;
        if (during.count(v) != 0 && c.environment.count(v) != 0) {
          EXPECT_EQ(during.at(v), c.environment.at(v)) << c.what;
        }
      }
    }
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << c.what;  // what Qt's constructor does
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before) << c.what;
  }
  EXPECT_EQ(locale_environment(), c.environment) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostLocale,
    ::testing::Values(
        Case{"nothing to change: the environment names no locale, the process has C", "C", 0, nullptr, {}, {}},
        Case{"LC_ALL names another locale: it names the process's", "C", 0, nullptr, {{"LC_ALL", "C.UTF-8"}},
             {"LC_ALL"}},
        Case{"LANG and one category name another: both are overwritten, nothing added", "C", 0, nullptr,
             {{"LANG", "C.UTF-8"}, {"LC_NUMERIC", "C.UTF-8"}}, {"LANG", "LC_NUMERIC"}},
        Case{"the environment names none, the process has another: LC_ALL is added", "C.UTF-8", 0, nullptr, {},
             {"LC_ALL"}},
        Case{"a mixed locale under LC_ALL: LC_ALL empty, the category that differs named", "C", LC_NUMERIC,
             "C.UTF-8", {{"LC_ALL", "C"}}, {"LC_ALL", "LC_NUMERIC"}},
        Case{"a mixed locale named by the environment already: nothing to change", "C", LC_TIME, "C.UTF-8",
             {{"LANG", "C"}, {"LC_TIME", "C.UTF-8"}}, {}}));

}  // namespace
}  // namespace crvn::forms::qt
