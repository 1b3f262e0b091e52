// What the application flow needs besides the request handle functions: the
// message box and Save-As dialog it shows without an owner, and the modal
// run of the download dialog. The Qt view implements them; tests use fakes.
#pragma once

#include <string>

#include "app/dialog_ids.h"
#include "app/http_port.h"
#include "app/report_port.h"

namespace downloader {

struct SaveAsOptions {
  // The filter in "description|pattern|...||" form.
  std::string filter;
  std::string default_extension;  // empty when there is none
  std::string initial_name;
  std::string initial_folder;
};

class AppUi {
 public:
  virtual ~AppUi() = default;
  // A message box with an OK button and no owner window.
  virtual void ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon) = 0;
  // The Save-As dialog with its overwrite confirmation; false when cancelled.
  virtual bool ChooseSaveFile(const SaveAsOptions& options, std::string* path) = 0;
};

// How a run of the download dialog ended: its end code and the state it
// was in then (an end of the session may come in any state).
struct DialogEnd {
  int end_code = 0;
  DownloadState state = Downloading;
};

class DialogRunner {
 public:
  virtual ~DialogRunner() = default;
  // Runs the download dialog modally over the request until it ends.
  virtual DialogEnd RunDownloadDialog(RequestHandle handle, const std::string& target_path, ReportPort* report) = 0;
};

}  // namespace downloader
