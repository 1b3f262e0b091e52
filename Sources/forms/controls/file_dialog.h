// Open and save dialogs. Without a view (and without a test's answer) a
// file dialog is cancelled, as a user who closes it would.
#pragma once
#include <functional>
#include <string>

#include "forms/controls/control.h"

namespace crvn::forms {

enum class FileDialogKind { Open, Save };

class FileDialog : public Control {
 public:
  FileDialog(std::string name, FileDialogKind kind);
  FileDialogKind DialogKind() const { return dialog_kind_; }
  // "Description|*.ext" pairs joined by "|".
  const std::string& Filter() const { return filter_; }
  void SetFilter(const std::string& f) { filter_ = f; }
  const std::string& DefaultExt() const { return default_ext_; }
  void SetDefaultExt(const std::string& e) { default_ext_ = e; }
  const std::string& InitialDir() const { return initial_dir_; }
  void SetInitialDir(const std::string& d) { initial_dir_ = d; }
  const std::string& FileName() const { return file_name_; }
  void SetFileName(const std::string& f) { file_name_ = f; }
  const std::string& Title() const { return Caption(); }
  // Options beyond the platform's defaults (both off): a save asks before
  // it replaces a file; an open takes only a file that exists.
  bool OverwritePrompt() const { return overwrite_prompt_; }
  void SetOverwritePrompt(bool on) { overwrite_prompt_ = on; }
  bool FileMustExist() const { return file_must_exist_; }
  void SetFileMustExist(bool on) { file_must_exist_ = on; }

  // Asks the user for a file: true with FileName set when one was chosen.
  bool Execute();

 private:
  FileDialogKind dialog_kind_;
  std::string filter_, default_ext_, initial_dir_, file_name_;
  bool overwrite_prompt_ = false, file_must_exist_ = false;
};

// Answers file dialogs: gets the dialog, returns the chosen path or "" for
// a cancel. The view module installs one; tests install their own. An
// empty answerer restores the default (no view: cancelled).
using FileDialogAnswerer = std::function<std::string(FileDialog&)>;
void SetFileDialogAnswerer(FileDialogAnswerer answerer);

}  // namespace crvn::forms
