// The simple controls: labels and static texts, buttons (plain and bitmap),
// check boxes and radio buttons, and the containers (group boxes, panels,
// bevels, splitters).
#pragma once
#include "forms/controls/control.h"

namespace crvn::forms {

enum class TextAlign { Left, Right, Center };

class Label : public Control {
 public:
  explicit Label(std::string name, std::string caption = {});
  TextAlign Alignment() const { return alignment_; }
  void SetAlignment(TextAlign a);
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool a);
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool w);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool t);
  // A sunken frame around the text (a static text's border).
  bool Sunken() const { return sunken_; }
  void SetSunken(bool s);

 private:
  TextAlign alignment_ = TextAlign::Left;
  bool auto_size_ = true, word_wrap_ = false, transparent_ = false, sunken_ = false;
};

// The glyph of a bitmap button ("OK", "Cancel", "Close"... buttons).
enum class ButtonGlyph { None, Ok, Cancel, Close, Yes, No, Help, Retry, Abort, Ignore, All, Custom };

class Button : public Control {
 public:
  explicit Button(std::string name, std::string caption = {});
  // A click hands this result to its form before OnClick runs (non-zero
  // ends a modal form once the handler is done; the handler may change it).
  int ModalResult() const { return modal_result_; }
  void SetModalResult(int r) { modal_result_ = r; }
  // Enter (Default) or Escape (Cancel) anywhere in the form clicks it.
  bool Default() const { return default_; }
  void SetDefault(bool d);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool c) { cancel_ = c; }
  ButtonGlyph Glyph() const { return glyph_; }
  void SetGlyph(ButtonGlyph g);

  // A click: the modal result goes to the form, then OnClick.
  void UserClick() override;

 private:
  int modal_result_ = 0;
  bool default_ = false, cancel_ = false;
  ButtonGlyph glyph_ = ButtonGlyph::None;
};

enum class CheckState { Unchecked, Checked, Grayed };

// A check box. Setting Checked (or State) to another value, in code as by
// the user, fires OnClick; setting the value it has fires nothing.
class CheckBox : public Control {
 public:
  explicit CheckBox(std::string name, std::string caption = {});
  bool Checked() const { return state_ == CheckState::Checked; }
  void SetChecked(bool c) { SetState(c ? CheckState::Checked : CheckState::Unchecked); }
  CheckState State() const { return state_; }
  void SetState(CheckState s);
  bool AllowGrayed() const { return allow_grayed_; }
  void SetAllowGrayed(bool a) { allow_grayed_ = a; }
  // Caption to the left of the box.
  bool AlignLeft() const { return align_left_; }
  void SetAlignLeft(bool a);

  // A click toggles the box (through the grayed state when allowed), which
  // fires OnClick.
  void UserClick() override;
  // Space toggles, as a click.
  void key_default(char32_t key) override;

 protected:
  CheckBox(ControlKind kind, std::string name, std::string caption);

 private:
  CheckState state_ = CheckState::Unchecked;
  bool allow_grayed_ = false, align_left_ = false;
};

// A radio button: checking it unchecks its siblings; setting Checked to
// true in code fires OnClick as the user's click does.
class RadioButton : public CheckBox {
 public:
  explicit RadioButton(std::string name, std::string caption = {});
  void UserClick() override;
};

// Group boxes and panels hold controls; a panel may show its caption and
// bevels.
enum class BevelKind { None, Lowered, Raised };

class GroupBox : public Control {
 public:
  explicit GroupBox(std::string name, std::string caption = {});
};

class Panel : public Control {
 public:
  explicit Panel(std::string name, std::string caption = {});
  BevelKind BevelOuter() const { return outer_; }
  void SetBevelOuter(BevelKind b);
  BevelKind BevelInner() const { return inner_; }
  void SetBevelInner(BevelKind b);

 private:
  BevelKind outer_ = BevelKind::Raised, inner_ = BevelKind::None;
};

enum class BevelShape { Box, Frame, TopLine, BottomLine, LeftLine, RightLine };

class Bevel : public Control {
 public:
  explicit Bevel(std::string name);
  BevelShape Shape() const { return shape_; }
  void SetShape(BevelShape s);
  BevelKind Style() const { return style_; }
  void SetStyle(BevelKind s);

 private:
  BevelShape shape_ = BevelShape::Box;
  BevelKind style_ = BevelKind::Lowered;
};

// A splitter docked between two docked siblings: dragging it resizes the
// sibling docked before it on its side.
class Splitter : public Control {
 public:
  explicit Splitter(std::string name);
  // Smallest size the resized sibling keeps.
  int MinSize() const { return min_size_; }
  void SetMinSize(int m) { min_size_ = m; }
  NotifyEvent OnMoved;

  // The user dragged the splitter by delta pixels (down or right positive):
  // the sibling docked before it (same side) grows or shrinks, within
  // MinSize, and OnMoved runs.
  void UserDrag(int delta);

 private:
  int min_size_ = 30;
};

}  // namespace crvn::forms
