// File dialogs answered by the view, a test, or nobody.
#include "forms/controls/file_dialog.h"

#include <mutex>

namespace crvn::forms {
namespace {
std::mutex& answerer_mu() {
  static std::mutex mu;
  return mu;
}
FileDialogAnswerer& answerer() {
  static FileDialogAnswerer a;
  return a;
}
}  // namespace

void SetFileDialogAnswerer(FileDialogAnswerer a) {
  std::lock_guard<std::mutex> lock(answerer_mu());
  answerer() = std::move(a);
}

FileDialog::FileDialog(std::string name, FileDialogKind kind)
    : Control(ControlKind::FileDialog, std::move(name)), dialog_kind_(kind) {
  init_visible(false);
}

// Copies the answerer under the lock and calls it after the lock is released. An answerer that
// itself calls SetFileDialogAnswerer would otherwise block on this non-recursive mutex.
bool FileDialog::Execute() {
  FileDialogAnswerer a;
  {
    std::lock_guard<std::mutex> lock(answerer_mu());
    a = answerer();
  }
  if (!a) return false;
  const std::string path = a(*this);
  // An empty path is a cancel, and FileName keeps the value it had before.
  if (path.empty()) return false;
  file_name_ = path;
  return true;
}

}  // namespace crvn::forms
