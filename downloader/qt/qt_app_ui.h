// The application's Qt side: the owner-less message box and the Save-As
// dialog, the modal run of the download dialog (view, tray icon and
// controller for one run), and the desktop (signature check, xdg-open,
// the file manager's D-Bus call).
#pragma once

#include <functional>

#include "app/app_ports.h"
#include "app/dialog_view.h"

namespace downloader {
class CDownloaderDlg;
}

namespace downloader::qt {

class QtAppUi : public AppUi {
 public:
  void ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon) override;
  bool ChooseSaveFile(const SaveAsOptions& options, std::string* path) override;
};

// Converts a "description|pattern|...||" filter into Qt's "description
// (pattern);;..." form.
std::string QtFilterOf(const std::string& filter);

class QtDesktop : public DesktopPort {
 public:
  bool VerifySignature(const std::string& path) override;
  bool OpenFile(const std::string& path) override;
  void ShowInFolder(const std::string& path) override;
};

class QtDialogRunner : public DialogRunner {
 public:
  QtDialogRunner(HttpPort* http, DesktopPort* desktop) : http_(http), desktop_(desktop) {}
  DialogEnd RunDownloadDialog(RequestHandle handle, const std::string& target_path, ReportPort* report) override;

  // The dialog running now, or null; the end of the session goes to it.
  CDownloaderDlg* current() const { return current_; }

 private:
  HttpPort* http_;
  DesktopPort* desktop_;
  CDownloaderDlg* current_ = nullptr;
};

}  // namespace downloader::qt
