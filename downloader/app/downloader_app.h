// CDownloaderApp: the whole run of the download program. It opens the
// request, checks the URL, settles the target file (the stored record, else
// a Save-As dialog on the Desktop) and holds it for the whole run, registers the run-once entry, stores the
// target, points the request at the URL streaming into the file, runs the
// download dialog, acts on its end code, closes the request and sends the
// closing report.
#pragma once

#include <string>

#include "app/app_ports.h"
#include "app/dialog_view.h"
#include "app/http_port.h"
#include "app/report_port.h"
#include "wshttp/ws_files.h"

namespace downloader {

class CDownloaderApp {
 public:
  struct Services {
    HttpPort* http = nullptr;
    ReportFactory* reports = nullptr;
    AppUi* ui = nullptr;
    DialogRunner* dialogs = nullptr;
    DesktopPort* desktop = nullptr;
  };
  struct Options {
    std::string module_path;      // the program's own full path
    bool from_autostart = false;  // started by the run-once entry
    std::string desktop_folder;   // initial folder of the Save-As dialog
  };

  CDownloaderApp(const Services& services, Options options);

  // Runs the program from start to end; always false (nothing runs after).
  bool InitInstance();
  // Asks for the target until one opens (true) or the user cancels (false).
  // The target chosen is held (WsTargetLock) until the run ends.
  bool ChooseTargetFile(std::string* path, bool truncate_existing);

  // The Save-As filter for an offered file name, and its extension.
  static std::string FilterFor(const std::string& file_name, std::string* extension);

  // The end code of the dialog of the last run; 0 when it did not run.
  int end_code() const { return end_code_; }

 private:
  bool TargetStillUsable(const std::string& path);
  void ShowTargetFileError();
  void ShowInExplorer(const std::string& path);

  Services services_;
  Options options_;
  int end_code_ = 0;
  // The target file, held from the moment it is settled to the end of the
  // run, so that no second copy writes into it meanwhile.
  WsTargetLock target_lock_;
};

}  // namespace downloader
