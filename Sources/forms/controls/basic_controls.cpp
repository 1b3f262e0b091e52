// Labels, buttons, check boxes, radio buttons and the containers.
#include "forms/controls/basic_controls.h"

#include "forms/controls/form.h"

namespace crvn::forms {

Label::Label(std::string name, std::string caption) : Control(ControlKind::Label, std::move(name)) {
  SetCaption(caption);
}
void Label::SetAlignment(TextAlign a) { set_and_notify(*this, alignment_, a, Change::Style); }
void Label::SetAutoSize(bool a) { set_and_notify(*this, auto_size_, a, Change::Style); }
void Label::SetWordWrap(bool w) { set_and_notify(*this, word_wrap_, w, Change::Style); }
void Label::SetTransparent(bool t) { set_and_notify(*this, transparent_, t, Change::Style); }
void Label::SetSunken(bool s) { set_and_notify(*this, sunken_, s, Change::Style); }

Button::Button(std::string name, std::string caption) : Control(ControlKind::Button, std::move(name)) {
  SetCaption(caption);
}
void Button::SetDefault(bool d) { set_and_notify(*this, default_, d, Change::Style); }
void Button::SetGlyph(ButtonGlyph g) { set_and_notify(*this, glyph_, g, Change::Style); }

void Button::UserClick() {
  if (!Enabled()) return;
  // The result goes to the form before OnClick, so the handler can still change it. A zero result
  // leaves the form's result untouched, and a control outside any form only fires OnClick.
  if (Form* f = form(); f != nullptr && modal_result_ != 0) f->SetModalResult(modal_result_);
  fire(OnClick, static_cast<Control&>(*this));
}

CheckBox::CheckBox(std::string name, std::string caption)
    : CheckBox(ControlKind::CheckBox, std::move(name), std::move(caption)) {}

CheckBox::CheckBox(ControlKind kind, std::string name, std::string caption) : Control(kind, std::move(name)) {
  SetCaption(caption);
}

void CheckBox::SetState(CheckState s) {
  // Setting the present state returns here, so neither Change::State nor OnClick happens. Any real
  // change fires OnClick, whether it comes from code or from a click.
  if (s == state_) return;
  state_ = s;
  changed(Change::State);
  fire(OnClick, static_cast<Control&>(*this));
}

void CheckBox::SetAlignLeft(bool a) { set_and_notify(*this, align_left_, a, Change::Style); }

void CheckBox::UserClick() {
  if (!Enabled()) return;
  // The cycle is Unchecked to Checked, then to Grayed when allowed or else back to Unchecked, and
  // Grayed to Unchecked. Each step fires OnClick through SetState.
  switch (state_) {
    case CheckState::Unchecked: SetState(CheckState::Checked); break;
    case CheckState::Checked: SetState(allow_grayed_ ? CheckState::Grayed : CheckState::Unchecked); break;
    case CheckState::Grayed: SetState(CheckState::Unchecked); break;
  }
}

void CheckBox::key_default(char32_t key) {
  if (key == U' ') UserClick();
}

RadioButton::RadioButton(std::string name, std::string caption)
    : CheckBox(ControlKind::RadioButton, std::move(name), std::move(caption)) {}

void RadioButton::UserClick() {
  // A disabled or already checked radio button does nothing, so clicking a checked one never
  // unchecks it.
  if (!Enabled() || Checked()) return;
  if (Control* p = parent()) {
    // Only siblings of kind RadioButton under the same parent are cleared, which makes the
    // static_cast sound. Each one cleared fires its own OnClick before this button's. Without a
    // parent, only this button changes.
    for (auto& c : p->children()) {
      if (c.get() != this && c->kind() == ControlKind::RadioButton) {
        auto* r = static_cast<RadioButton*>(c.get());
        if (r->Checked()) r->SetChecked(false);
      }
    }
  }
  // This is checked last, after the siblings are cleared, so its OnClick sees the group with one
  // checked button.
  SetChecked(true);
}

GroupBox::GroupBox(std::string name, std::string caption) : Control(ControlKind::GroupBox, std::move(name)) {
  SetCaption(caption);
}

Panel::Panel(std::string name, std::string caption) : Control(ControlKind::Panel, std::move(name)) {
  SetCaption(caption);
}
void Panel::SetBevelOuter(BevelKind b) { set_and_notify(*this, outer_, b, Change::Style); }
void Panel::SetBevelInner(BevelKind b) { set_and_notify(*this, inner_, b, Change::Style); }

Bevel::Bevel(std::string name) : Control(ControlKind::Bevel, std::move(name)) {}
void Bevel::SetShape(BevelShape s) { set_and_notify(*this, shape_, s, Change::Style); }
void Bevel::SetStyle(BevelKind s) { set_and_notify(*this, style_, s, Change::Style); }

Splitter::Splitter(std::string name) : Control(ControlKind::Splitter, std::move(name)) {}

void Splitter::UserDrag(int delta) {
  Control* p = parent();
  // Without a parent or with zero movement there is nothing to resize and OnMoved does not fire.
  if (p == nullptr || delta == 0) return;
  // The sibling docked on the same side whose edge touches the splitter.
  Control* target = nullptr;
  // If several visible siblings share the alignment and touch the splitter's edge, the last one in
  // child order wins. Any alignment outside the four sides finds no target.
  for (auto& c : p->children()) {
    if (c.get() == this || c->GetAlign() != GetAlign() || !c->Visible()) continue;
    const Rect& r = c->Bounds();
    const bool touches = (GetAlign() == Align::Top && r.top + r.height == Top()) ||
                         (GetAlign() == Align::Bottom && r.top == Top() + Height()) ||
                         (GetAlign() == Align::Left && r.left + r.width == Left()) ||
                         (GetAlign() == Align::Right && r.left == Left() + Width());
    if (touches) target = c.get();
  }
  if (target == nullptr) return;
  const bool vertical = GetAlign() == Align::Top || GetAlign() == Align::Bottom;
  // For Top and Left a positive delta (down or right) grows the target. For Bottom and Right the
  // same delta shrinks it.
  const bool grows_with_delta = GetAlign() == Align::Top || GetAlign() == Align::Left;
  const int size = vertical ? target->Height() : target->Width();
  // The room is the parent's extent minus the splitter's own thickness.
  const int room = vertical ? p->Height() - Height() : p->Width() - Width();
  int wanted = size + (grows_with_delta ? delta : -delta);
  // The upper clamp runs before the lower one, so MinSize wins when the room is too small.
  // Example: parent height 200, splitter 5, MinSize 30, target 100. A delta of 120 wants 220,
  // which is cut to 195-30=165. A delta of -90 wants 10, which is raised to 30.
  if (wanted > room - min_size_) wanted = room - min_size_;
  if (wanted < min_size_) wanted = min_size_;
  // An unchanged size skips both the resize and OnMoved.
  if (wanted == size) return;
  if (vertical) target->SetHeight(wanted); else target->SetWidth(wanted);
  fire(OnMoved, static_cast<Control&>(*this));
}

}  // namespace crvn::forms
