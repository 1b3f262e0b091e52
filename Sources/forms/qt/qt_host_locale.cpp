// The environment made to name the process's current locale.
#include "forms/qt/qt_host_locale.h"

#include <clocale>
#include <cstdlib>

namespace crvn::forms::qt {

namespace {

struct Category {
  int id;
  const char* variable;
};

// Every category setlocale(LC_ALL, "") reads from the environment.
const Category kCategories[] = {
    {LC_CTYPE, "LC_CTYPE"},         {LC_NUMERIC, "LC_NUMERIC"},
    {LC_TIME, "LC_TIME"},           {LC_COLLATE, "LC_COLLATE"},
    {LC_MONETARY, "LC_MONETARY"},   {LC_MESSAGES, "LC_MESSAGES"},
    {LC_PAPER, "LC_PAPER"},         {LC_NAME, "LC_NAME"},
    {LC_ADDRESS, "LC_ADDRESS"},     {LC_TELEPHONE, "LC_TELEPHONE"},
    {LC_MEASUREMENT, "LC_MEASUREMENT"}, {LC_IDENTIFICATION, "LC_IDENTIFICATION"},
};
constexpr size_t kCount = sizeof(kCategories) / sizeof(kCategories[0]);

const char* value_of(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : nullptr;
}

// The name setlocale(LC_ALL, "") takes for category c from the
// environment as it is.
std::string from_environment(const Category& c) {
  for (const char* name : {"LC_ALL", c.variable, "LANG"}) {
    if (const char* v = value_of(name)) return v;
  }
  return "C";
}

std::string current(const Category& c) {
  const char* name = std::setlocale(c.id, nullptr);
  return name != nullptr ? name : "C";
}

}  // namespace

HostLocaleEnvironment::HostLocaleEnvironment() {
  std::string now[kCount];
  bool differs = false;
  bool uniform = true;
  for (size_t i = 0; i < kCount; ++i) {
    now[i] = current(kCategories[i]);
    differs = differs || from_environment(kCategories[i]) != now[i];
    uniform = uniform && now[i] == now[0];
  }
  if (!differs) return;  // the usual case: nothing is written
  const bool has_lang = std::getenv("LANG") != nullptr;
  if (std::getenv("LC_ALL") != nullptr || (uniform && !has_lang)) {
    // One name for every category goes in LC_ALL (added only when the
    // environment names no locale at all); a mixed locale needs the
    // categories' own variables, LC_ALL empty.
    set("LC_ALL", uniform ? now[0] : std::string());
    if (uniform) return;
  }
  if (uniform) set("LANG", now[0]);
  for (size_t i = 0; i < kCount; ++i) {
    if (from_environment(kCategories[i]) != now[i]) set(kCategories[i].variable, now[i]);
  }
}

HostLocaleEnvironment::~HostLocaleEnvironment() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->was_set) {
      ::setenv(it->name.c_str(), it->value.c_str(), 1);
    } else {
      ::unsetenv(it->name.c_str());
    }
  }
}

void HostLocaleEnvironment::set(const char* name, const std::string& value) {
  const char* old = std::getenv(name);
  saved_.push_back(Saved{name, old != nullptr, old != nullptr ? old : ""});
  ::setenv(name, value.c_str(), 1);
}

}  // namespace crvn::forms::qt
