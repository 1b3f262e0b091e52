// The view host of the Qt module: one FormView per shown form, the modal
// loop, message boxes, file dialogs and the pictures of the windows.
#pragma once
#include <QString>
#include <string>

#include "forms/controls/file_dialog.h"
#include "forms/runtime/view_host.h"

namespace crvn::forms::qt {

class FormView;

class QtViewHost : public ViewHost {
 public:
  void show(Form& form) override;
  void hide(Form& form) override;
  bool run_modal(Form& form) override;
  void destroy(Form& form) override;
  void screenshot(Form& form, const std::string& name) override;
  int message_box(const std::string& text, const std::string& caption, uint32_t flags) override;
  void end_nested_loops() override;
  std::string run_file_dialog(FileDialog& dialog);

 private:
  FormView* view_of(Form& form, bool create);
  void save_picture(FormView* view, const QString& name);
};

}  // namespace crvn::forms::qt
