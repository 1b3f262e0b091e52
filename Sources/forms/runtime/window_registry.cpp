// The list of living forms and the look-up by class name and caption.
#include "forms/runtime/window_registry.h"

#include <algorithm>
#include <mutex>

#include "forms/controls/form.h"

namespace crvn::forms {
namespace {

// Function-local static, created on first use; every access to the list below holds it.
std::mutex& registry_mu() {
  static std::mutex mu;
  return mu;
}

std::vector<Form*>& registry() {
  static std::vector<Form*> forms;
  return forms;
}

}  // namespace

Form* FindWindow(const std::string& class_name, const std::string& caption) {
  std::lock_guard<std::mutex> lock(registry_mu());
  for (Form* f : registry()) {
    // An empty caption skips the caption test, so the first match in registration order wins.
    if (f->ClassName() == class_name && (caption.empty() || f->Caption() == caption)) return f;
  }
  return nullptr;
}

std::vector<Form*> AllForms() {
  std::lock_guard<std::mutex> lock(registry_mu());
  // Returns a copy made under the lock, so callers can iterate it while forms register or
  // unregister.
  return registry();
}

void register_form(Form* form) {
  std::lock_guard<std::mutex> lock(registry_mu());
  registry().push_back(form);
}

void unregister_form(Form* form) {
  std::lock_guard<std::mutex> lock(registry_mu());
  auto& r = registry();
  // Erase-remove drops every entry equal to form; an unknown pointer leaves the list unchanged.
  r.erase(std::remove(r.begin(), r.end(), form), r.end());
}

}  // namespace crvn::forms
