// The run of the download program from start to end.
#include "app/downloader_app.h"

#include <cerrno>
#include <cstdio>

#include "app/download_record.h"
#include "app/string_table.h"
#include "app/text_format.h"
#include "wshttp/ws_files.h"
#include "wshttp/ws_log.h"

namespace downloader {

CDownloaderApp::CDownloaderApp(const Services& services, Options options)
    : services_(services), options_(std::move(options)) {}

std::string CDownloaderApp::FilterFor(const std::string& file_name, std::string* extension) {
  const std::size_t dot = file_name.find_last_of('.');
  extension->clear();
  if (dot != std::string::npos) *extension = file_name.substr(dot + 1);
  const std::string all_files = LoadResourceString(kStrAllFiles) + "|*.*||";
  if (dot == std::string::npos) return all_files;
  return "*." + *extension + "|*." + *extension + "|" + all_files;
}

bool CDownloaderApp::TargetStillUsable(const std::string& path) {
  if (path.empty() || !FileExists(path)) return false;
  if (target_lock_.Acquire(path, false)) return true;
  // Another copy of the program is downloading into it: say so before
  // asking for another target, as for a chosen file that cannot be saved.
  if (errno == EWOULDBLOCK) ShowTargetFileError();
  return false;
}

void CDownloaderApp::ShowTargetFileError() {
  services_.ui->ShowMessage(LoadResourceString(kStrProductTitle), LoadResourceString(kStrTargetFileError),
                            MessageIcon::kNone);
}

bool CDownloaderApp::ChooseTargetFile(std::string* path, bool truncate_existing) {
  SaveAsOptions options;
  options.initial_name = LoadResourceString(kStrTargetFileName);
  options.filter = FilterFor(options.initial_name, &options.default_extension);
  options.initial_folder = options_.desktop_folder;
  for (;;) {
    std::string chosen;
    if (!services_.ui->ChooseSaveFile(options, &chosen)) return false;
    // The user confirmed any overwrite in the dialog: an existing file is
    // emptied, a new one created, so the transfer starts from the beginning.
    // Anything but a regular file, and a file another copy of the program
    // is writing, is refused.
    if (!chosen.empty() && target_lock_.Acquire(chosen, truncate_existing)) {
      *path = chosen;
      return true;
    }
    ShowTargetFileError();
  }
}

void CDownloaderApp::ShowInExplorer(const std::string& path) {
  if (services_.desktop != nullptr) services_.desktop->ShowInFolder(path);
}

bool CDownloaderApp::InitInstance() {
  const WsString executable = ExecutableNameOf(options_.module_path);
  // The run-once entry starts the program once: the run it started takes
  // it away, and registers it again below while the download is unfinished.
  if (options_.from_autostart) RemoveRunOnce(executable);

  RequestHandle handle = 0;
  if (services_.http->Open(kProductTitle, kProductVersion, &handle) != 0) return false;

  const std::string url = LoadResourceString(kStrTargetUrl);
  bool valid = false;
  if (services_.http->IsValidUrl(handle, url, &valid) != 0 || !valid) {
    services_.ui->ShowMessage(LoadResourceString(kStrProductTitle),
                              FormatResource(kStrNotFoundFmt, {LoadResourceString(kStrTargetTitle)}),
                              MessageIcon::kError);
    return false;
  }

  std::string path = ReadDownloadLocation(executable);
  if (!TargetStillUsable(path)) path.clear();
  if (path.empty() && !ChooseTargetFile(&path, true)) return false;

  RegisterRunOnce(executable, options_.module_path);
  // The run goes on without it, but a later run will not find this target
  // to resume: that is said where the program's diagnostics go.
  if (!WriteDownloadLocation(executable, path)) {
    const std::string text = "The settings store could not keep the download's target " + path +
                             "; a later run cannot resume it.";
    LibraryLogError(text);
    std::fprintf(stderr, "%s: %s\n", kProductTitle, text.c_str());
  }

  if (services_.http->SetStreamToFile(handle, true, path) != 0) return false;
  if (services_.http->SetUrl(handle, url) != 0) return false;

  std::unique_ptr<ReportPort> report = services_.reports->Create(executable);
  const DialogEnd end = services_.dialogs->RunDownloadDialog(handle, path, report.get());
  end_code_ = end.end_code;

  // Only a download that the end of the desktop session interrupted keeps
  // the entry, so it resumes at the next login; a complete one (also when
  // the session ended with "Complete" open), a kept or deleted file and a
  // failure have nothing left to continue.
  if (end_code_ != kEndSession || end.state == Complete) RemoveRunOnce(executable);

  switch (end_code_) {
    case kEndDeleted:
      RemoveFile(path);
      DeleteDownloadRecord(executable);
      break;
    case kEndFailed:
      DeleteDownloadRecord(executable);
      break;
    case kEndKept:
      // Running the program again resumes the download.
      ShowInExplorer(options_.module_path);
      break;
    default:
      break;
  }
  // The target is this copy's until its dialog has ended and the end code
  // has been acted on.
  target_lock_.Release();
  services_.http->Close(handle);
  try {
    if (report) report->Send();
  } catch (...) {
    // The report never changes the outcome of the run.
  }
  return false;
}

}  // namespace downloader
