// What this copy of the program downloads and where it reports: the
// product title, URL and offered file name stamped in at build time, and the
// host of the closing-report service. Two environment variables can replace
// the URL and the report host at start; they exist for the demo and the
// tests, which point the program at a loopback server.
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
// Host name of the closing-report service, with the same override rule.
std::string ReportHost();

}  // namespace downloader
