// The control base: ownership of children, bounds with anchoring and
// docking, the common properties and the user entry points every control
// shares.
#include "forms/controls/control.h"

#include "forms/controls/form.h"
#include "forms/controls/menu.h"

namespace crvn::forms {

Control::Control(ControlKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}

Control::~Control() {
  // Children go first, so each of them can still walk up through this control to the form and
  // report its own removal before the link is gone.
  destroy_children();
  // A form tells its view itself (in its own destructor, while it is whole).
  if (kind_ == ControlKind::Form) return;
  if (Form* f = form()) {
    // Clearing the form's active control keeps it from pointing at a destroyed control.
    if (f->ActiveControl() == this) f->set_active_control(nullptr);
  }
  notify_destroyed();
}

void Control::destroy_children() {
  // The last first, each telling the view before it goes.
  while (!children_.empty()) children_.pop_back();
}

void Control::notify_destroyed() {
  Form* f = form();
  if (f != nullptr && f->observer() != nullptr) f->observer()->control_destroyed(*this);
}

Form* Control::form() {
  Control* c = this;
  while (c->parent_ != nullptr) c = c->parent_;
  return c->kind_ == ControlKind::Form ? static_cast<Form*>(c) : nullptr;
}

void Control::adopt(std::unique_ptr<Control> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  // A docked child is placed at once. An undocked one keeps the bounds it was given.
  if (children_.back()->align_ != Align::None) realign();
  changed(Change::Children);
}

Control* Control::find(const std::string& name) {
  // This is a pre-order search: this control is checked first, then each subtree in child order,
  // and the first match wins.
  if (name_ == name) return this;
  for (auto& c : children_) {
    if (Control* hit = c->find(name)) return hit;
  }
  return nullptr;
}

void Control::SetBounds(int left, int top, int width, int height) {
  // Negative sizes clamp to 0: SetBounds(5, 5, -3, 10) stores a width of 0.
  const Rect r{left, top, width < 0 ? 0 : width, height < 0 ? 0 : height};
  if (r == bounds_) return;
  const Rect old = bounds_;
  bounds_ = r;
  changed(Change::Bounds);
  // Only a size change re-lays the children, because a move leaves their parent-relative positions
  // valid.
  if (old.width != r.width || old.height != r.height) layout_children(old.width, old.height);
  // A docked control's bounds are set again by the parent's realign, which can override what was
  // just stored.
  if (parent_ != nullptr && align_ != Align::None) parent_->realign();
}

void Control::SetAlign(Align a) {
  if (a == align_) return;
  align_ = a;
  if (parent_ != nullptr) parent_->realign();
}

void Control::SetAnchors(bool left, bool top, bool right, bool bottom) {
  anchor_left_ = left;
  anchor_top_ = top;
  anchor_right_ = right;
  anchor_bottom_ = bottom;
}

void Control::layout_children(int old_w, int old_h) {
  // For a parent growing from 100 to 150 wide (dw = 50): a child anchored left and right widens by
  // 50, and one anchored only right moves 50 to the right.
  const int dw = bounds_.width - old_w, dh = bounds_.height - old_h;
  for (auto& c : children_) {
    if (c->align_ != Align::None) continue;
    Rect r = c->bounds_;
    if (c->anchor_right_) {
      if (c->anchor_left_) r.width += dw; else r.left += dw;
    }
    if (c->anchor_bottom_) {
      if (c->anchor_top_) r.height += dh; else r.top += dh;
    }
    c->SetBounds(r.left, r.top, r.width, r.height);
  }
  realign();
}

void Control::realign() {
  // space is what the earlier docked siblings left. For a 200x100 parent with a Top child 20 high,
  // a Left child 50 wide and a Client child, they get (0,0,200,20), (0,20,50,80) and
  // (50,20,150,80).
  Rect space{0, 0, bounds_.width, bounds_.height};
  // Docking order: top, bottom, left, right, then the rest for the client.
  for (Align pass : {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client}) {
    for (auto& c : children_) {
      // Hidden docked children take no space. Every Client child gets the same remaining
      // rectangle.
      if (c->align_ != pass || !c->visible_) continue;
      Rect r = c->bounds_;
      switch (pass) {
        case Align::Top: r = {space.left, space.top, space.width, r.height}; space.top += r.height; space.height -= r.height; break;
        case Align::Bottom: r = {space.left, space.top + space.height - r.height, space.width, r.height}; space.height -= r.height; break;
        case Align::Left: r = {space.left, space.top, r.width, space.height}; space.left += r.width; space.width -= r.width; break;
        case Align::Right: r = {space.left + space.width - r.width, space.top, r.width, space.height}; space.width -= r.width; break;
        default: r = space; break;
      }
      // When docked sizes exceed the parent, the remaining size stops at 0 and does not go
      // negative.
      if (space.width < 0) space.width = 0;
      if (space.height < 0) space.height = 0;
      Align keep = c->align_;
      c->align_ = Align::None;  // no re-entry from the child's SetBounds
      c->SetBounds(r.left, r.top, r.width, r.height);
      c->align_ = keep;
    }
  }
}

void Control::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  changed(Change::Visible);
  // Showing or hiding a docked control changes the space its siblings get, so the parent re-docks
  // them.
  if (parent_ != nullptr && align_ != Align::None) parent_->realign();
}

bool Control::Showing() const {
  for (const Control* c = this; c != nullptr; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

void Control::SetEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  changed(Change::Enabled);
}

void Control::SetFont(const Font& f) {
  if (f == font_) return;
  font_ = f;
  changed(Change::Font);
}

void Control::SetColor(Color c) {
  if (c == color_) return;
  color_ = c;
  changed(Change::Color);
}

void Control::SetHint(const std::string& h) {
  if (h == hint_) return;
  hint_ = h;
  changed(Change::Hint);
}

void Control::SetShowHint(bool s) {
  if (s == show_hint_) return;
  show_hint_ = s;
  changed(Change::Hint);
}

void Control::CancelHint() { changed(Change::HintCancel); }

void Control::SetCaption(const std::string& c) {
  if (c == caption_) return;
  caption_ = c;
  changed(Change::Caption);
}

bool Control::Focused() const {
  const Control* c = this;
  while (c->parent_ != nullptr) c = c->parent_;
  // Only a control inside a form can be focused; the check compares it with the form's active
  // control.
  return c->kind_ == ControlKind::Form && static_cast<const Form*>(c)->ActiveControl() == this;
}

void Control::SetFocus() {
  if (Form* f = form()) f->set_active_control(this);
}

void Control::changed(Change what) {
  // A control outside a form, or in a form without an observer, changes silently.
  Form* f = form();
  if (f != nullptr && f->observer() != nullptr) f->observer()->control_changed(*this, what);
}

void Control::UserClick() {
  if (enabled_) fire(OnClick, *this);
}

void Control::UserDblClick() {
  if (!enabled_) return;
  // The click goes through the virtual UserClick, so a subclass's own click behaviour runs before
  // OnDblClick.
  UserClick();
  fire(OnDblClick, *this);
}

void Control::UserMouseDown(MouseButton b, uint32_t shift, int x, int y) {
  if (enabled_) fire(OnMouseDown, *this, b, shift, x, y);
}

void Control::UserMouseUp(MouseButton b, uint32_t shift, int x, int y) {
  if (enabled_) fire(OnMouseUp, *this, b, shift, x, y);
}

// Capture loss, mouse moves and key-up fire even on a disabled control.
void Control::UserMouseCaptureLost() { fire(OnMouseCaptureLost, *this); }

void Control::UserMouseMove(uint32_t shift, int x, int y) { fire(OnMouseMove, *this, shift, x, y); }

char32_t Control::UserKeyPress(char32_t key) {
  // A disabled control swallows the key and returns 0. The form previews a key only when the key
  // is not typed on the form itself, so the form's handler never runs twice.
  if (!enabled_) return 0;
  Form* f = form();
  if (f != nullptr && f != this && f->KeyPreview()) fire(f->OnKeyPress, static_cast<Control&>(*f), key);
  // key is passed by reference, so a preview handler that sets it to 0 stops both the control's
  // handler and its default handling.
  if (key != 0) fire(OnKeyPress, *this, key);
  if (key != 0) key_default(key);
  return key;
}

uint16_t Control::UserKeyDown(uint16_t key, uint32_t shift) {
  if (!enabled_) return 0;
  Form* f = form();
  if (f != nullptr && f != this && f->KeyPreview()) fire(f->OnKeyDown, static_cast<Control&>(*f), key, shift);
  if (key != 0) fire(OnKeyDown, *this, key, shift);
  // The default handling may replace the key as well as act on it, and the caller gets what it
  // returned.
  if (key != 0) key = keydown_default(key, shift);
  return key;
}

void Control::UserKeyUp(uint16_t key, uint32_t shift) { fire(OnKeyUp, *this, key, shift); }

void Control::UserFocus() {
  Form* f = form();
  // Refocusing the active control fires neither OnExit nor OnEnter.
  if (f == nullptr || f->ActiveControl() == this) return;
  if (Control* old = f->ActiveControl()) fire(old->OnExit, *old);
  f->set_active_control(this);
  fire(OnEnter, *this);
}

void Control::UserContextMenu(int x, int y) {
  if (popup_ != nullptr) popup_->Popup(*this, x, y);
}

}  // namespace crvn::forms
