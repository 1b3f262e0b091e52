// Popup menus and their items.
#include "forms/controls/menu.h"

namespace crvn::forms {

MenuItem::MenuItem(std::string name, std::string caption) : Control(ControlKind::MenuItem, std::move(name)) {
  SetCaption(caption);
}

void MenuItem::SetChecked(bool c) {
  // Setting the state it already has does nothing, so the view is not told of a change.
  if (c == checked_) return;
  checked_ = c;
  changed(Change::State);
}

// A popup menu starts hidden; Popup later raises a Show change so the view can show it.
PopupMenu::PopupMenu(std::string name) : Control(ControlKind::PopupMenu, std::move(name)) { init_visible(false); }

MenuItem* PopupMenu::AddItem(const std::string& name, const std::string& caption) {
  return add<MenuItem>(name, caption);
}

std::vector<MenuItem*> PopupMenu::Items() const {
  std::vector<MenuItem*> out;
  // Each child is taken as a MenuItem, in the order the items were added, without checking its
  // kind.
  for (auto& c : children()) out.push_back(static_cast<MenuItem*>(c.get()));
  return out;
}

void PopupMenu::Popup(Control& control, int x, int y) {
  // The control is stored before OnPopup fires, so the handler can read PopupComponent to learn
  // which control the menu opened on.
  component_ = &control;
  fire(OnPopup, static_cast<Control&>(*this));
  (void)x, (void)y;
  changed(Change::Show);
}

void PopupMenu::UserChoose(MenuItem* item) {
  // A choice is dropped, with no event, when it is null, belongs to another menu, is hidden or
  // disabled, or is a separator.
  if (item == nullptr || item->parent() != this || !item->Visible() || !item->Enabled() || item->IsSeparator()) return;
  fire(item->OnClick, static_cast<Control&>(*item));
}

}  // namespace crvn::forms
