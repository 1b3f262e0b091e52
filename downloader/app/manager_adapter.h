// The binding of the application's ports to the HTTP library: the request
// handle functions (WsHttpOpen ... WsHttpIsValidUrl) behind HttpPort, and
// DownloadReport behind ReportFactory.
#pragma once

#include <memory>

#include "app/http_port.h"
#include "app/report_port.h"

namespace downloader {

std::unique_ptr<HttpPort> MakeManagerHttpPort();
std::unique_ptr<ReportFactory> MakeDownloadReportFactory();

}  // namespace downloader
