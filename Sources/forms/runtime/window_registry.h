// Every form alive, to find a window the way the system finds one: by its
// window class name and its caption (the scripts find the THC window as
// "TTHCStatusDlg" / "Contrôle THC"). Forms add and remove themselves.
#pragma once
#include <string>
#include <vector>

namespace crvn::forms {

class Form;

// The first living form whose class name and caption are these (an empty
// caption matches any caption); null when there is none. UI thread.
Form* FindWindow(const std::string& class_name, const std::string& caption);
// Every living form, oldest first. UI thread.
std::vector<Form*> AllForms();

// Called by the form's constructor and destructor.
void register_form(Form* form);
void unregister_form(Form* form);

}  // namespace crvn::forms
