// The seam between the windows' models and their views. The view module
// (loaded at run time when a display is available) installs a ViewHost; the
// forms call it to make their windows appear, to run a modal loop and to
// drop a window. Without a view host every form is a model only. Every call
// is made on the UI thread.
#pragma once
#include <cstdint>
#include <string>

namespace crvn::forms {

class Form;

class ViewHost {
 public:
  virtual ~ViewHost() = default;
  // The form became visible or was shown again: build its window when it
  // has none (the view becomes the form's observer), show it, raise it.
  virtual void show(Form& form) = 0;
  // The form was hidden.
  virtual void hide(Form& form) = 0;
  // Runs a modal loop for a shown form until form.ModalStep() says it is
  // over, and returns true then. Returns false when the view cannot run one
  // (the caller then ends the form as a cancelling user would).
  virtual bool run_modal(Form& form) = 0;
  // The form is being destroyed: drop its window.
  virtual void destroy(Form& form) = 0;
  // Writes a picture of the form as <dir>/<name>.png when pictures are
  // being taken.
  virtual void screenshot(Form& form, const std::string& name) = 0;
  // A modal message box (texts as the library holds them: UTF-8, or 8-bit
  // CP1252 when not valid UTF-8); returns the button chosen.
  virtual int message_box(const std::string& text, const std::string& caption, uint32_t flags) = 0;
  // Unload: every event loop the views run inside a handler (modal dialog,
  // message box, file dialog, popup menu) ends as its cancel or Escape
  // would, and none starts any more until the views are opened again (a
  // message box answers as closed, a dialog as cancelled, a menu is not
  // shown).
  virtual void end_nested_loops() = 0;
};

// The view host in use: loads the view module the first time it is asked
// for when views may be used (display present, module beside the library);
// null otherwise. UI thread only.
ViewHost* view_host();
// The view host when the module is loaded already; never loads it.
ViewHost* loaded_view_host();
// Installs host (null: no views). Used by the view module's loader and by
// tests.
void set_view_host(ViewHost* host);

}  // namespace crvn::forms
