// What this copy of the program downloads: the product title, URL and
// offered file name stamped in at build time. Two environment variables can
// replace the URL and the closing report's host at start; they exist for the
// demo and the tests, which point the program at a loopback server.
#pragma once

#include <string>

namespace downloader {

// Names of the environment variables that override the build-time values.
constexpr const char kUrlOverrideVariable[] = "KV_DOWNLOADER_URL";
constexpr const char kReportHostOverrideVariable[] = "KV_DOWNLOADER_REPORT_HOST";

// The title of the download target (string 128).
std::string TargetTitle();
// The download URL (string 129): the override when set and non-empty, else
// the build-time URL.
std::string TargetUrl();
// The file name offered for saving (string 130).
std::string TargetFileName();
// The closing-report host named by the override variable; empty when it is
// not set (the report then uses its own setting or build-time host).
std::string ReportHostOverride();

}  // namespace downloader
