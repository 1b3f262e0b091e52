// Qt's own texts in the library's dialogs (file dialogs, message box
// buttons) in the user's language: Qt's translations for the system locale,
// installed while such a dialog is up and removed after, so a host's own
// windows and translations are left as the host has them.
#pragma once

namespace crvn::forms::qt {

class WindowTexts {
 public:
  WindowTexts();
  ~WindowTexts();
  WindowTexts(const WindowTexts&) = delete;
  WindowTexts& operator=(const WindowTexts&) = delete;

 private:
  bool installed_ = false;
};

}  // namespace crvn::forms::qt
