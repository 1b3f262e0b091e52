// The Qt window of the keep, delete or resume question: the warning icon,
// the question and three buttons, Resume the default; Escape and the close
// box resume.
#pragma once

#include <QDialog>

#include "app/cancel_message_box.h"

namespace downloader::qt {

class QtCancelQuestion : public QDialog {
 public:
  QtCancelQuestion(const CancelMessageBox& question, QWidget* parent);
  // Escape and the close box choose Resume.
  void reject() override { done(CancelMessageBox::OnCancel()); }
};

}  // namespace downloader::qt
