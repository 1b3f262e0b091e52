// Build-time download target, with the start-time overrides used by the
// demo and the tests.
#include "app/build_target.h"

#include <cstdlib>

#ifndef DOWNLOADER_TITLE
// The build can define each value; these defaults apply only when it does not.
#define DOWNLOADER_TITLE "Corvane Update"
#endif
#ifndef DOWNLOADER_URL
#define DOWNLOADER_URL "https://downloads.example.com/CorvaneSetup.exe"
#endif
#ifndef DOWNLOADER_FILE_NAME
#define DOWNLOADER_FILE_NAME "CorvaneSetup.exe"
#endif

namespace downloader {
namespace {

// An empty value counts as unset: both cases return the fallback, never an empty override.
std::string OverrideOr(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && *value != '\0') return value;
  return fallback;
}

}  // namespace

std::string TargetTitle() { return DOWNLOADER_TITLE; }
std::string TargetUrl() { return OverrideOr(kUrlOverrideVariable, DOWNLOADER_URL); }
std::string TargetFileName() { return DOWNLOADER_FILE_NAME; }
// Unlike the URL, no build-time host stands behind this override; unset gives an empty string.
std::string ReportHostOverride() { return OverrideOr(kReportHostOverrideVariable, ""); }

}  // namespace downloader
