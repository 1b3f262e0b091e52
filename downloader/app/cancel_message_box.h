// CancelMessageBox: the keep, delete or resume question asked when an
// unfinished download is cancelled. It holds the texts the question shows
// and the results of its buttons; the view runs it modally and the
// download dialog acts on the result.
#pragma once

#include <string>

#include "app/dialog_ids.h"

namespace downloader {

class CancelMessageBox {
 public:
  enum ControlId : int { kIcon = 1008, kText = 1009, kKeepButton = 1010, kDeleteButton = 1011, kResumeButton = 1012 };
  // Results: Keep is the platform's "no", Delete its "yes", Resume its cancel.
  enum Result : int { kKeep = kResultNo, kDelete = kResultYes, kResume = kResultCancel };

  CancelMessageBox();

  // The texts set when the question opens, in the current language.
  const std::string& title() const { return title_; }
  const std::string& text() const { return text_; }
  const std::string& keep_text() const { return keep_; }
  const std::string& delete_text() const { return delete_; }
  const std::string& resume_text() const { return resume_; }

  // The result of each way of closing the question: Escape, the close box
  // and Enter (Resume is the default button) all resume.
  static int OnKeep() { return kKeep; }
  static int OnDelete() { return kDelete; }
  static int OnResume() { return kResume; }
  static int OnCancel() { return kResume; }

 private:
  std::string title_;
  std::string text_;
  std::string keep_;
  std::string delete_;
  std::string resume_;
};

}  // namespace downloader
