// The base of the retained control model that every library window is built
// from. A control holds its state (name, bounds, visibility, font, colours,
// hint) and its events; it owns its children. A view mirrors a form through
// the ControlObserver the form carries and reports what the user did through
// the User* entry points, never through the setters: the setters are what
// the program does, the entry points what a user does, and the event rules
// of the two differ. Every control lives on the UI thread.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace crvn::forms {

class Control;
class Form;
class PopupMenu;

// A colour as 0xBBGGRR, the byte order the windows' colour constants use
// (0x0000FF is red). Rgb(r, g, b) builds one.
using Color = uint32_t;
constexpr Color Rgb(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }
constexpr Color kClBlack = 0x000000, kClWhite = 0xFFFFFF, kClRed = 0x0000FF, kClLime = 0x00FF00,
                kClYellow = 0x00FFFF, kClBlue = 0xFF0000, kClGreen = 0x008000, kClNavy = 0x800000,
                kClGray = 0x808080, kClSilver = 0xC0C0C0, kClBtnFace = 0xF0F0F0, kClWindow = 0xFFFFFF,
                kClWindowText = 0x000000, kClInfoBk = 0xE1FFFF;
// "Use the parent's colour" / "the platform's default".
constexpr Color kClDefault = 0xFF000000u;

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && width == o.width && height == o.height;
  }
  bool contains(int x, int y) const { return x >= left && y >= top && x < left + width && y < top + height; }
};

struct Font {
  std::string name = "MS Sans Serif";
  int size = 8;  // points
  bool bold = false, italic = false, underline = false;
  Color color = kClWindowText;
  bool operator==(const Font& o) const {
    return name == o.name && size == o.size && bold == o.bold && italic == o.italic && underline == o.underline &&
           color == o.color;
  }
  bool operator!=(const Font& o) const { return !(*this == o); }
};

// How a control takes its place in its parent: at its bounds, or docked to
// a side of what the earlier docked siblings left (Client takes the rest).
enum class Align { None, Top, Bottom, Left, Right, Client };

enum class MouseButton { Left, Right, Middle };
// Modifier keys and buttons held, combined with |.
enum ShiftState : uint32_t { kShiftNone = 0, kShift = 1, kAlt = 2, kCtrl = 4, kLeftBtn = 8, kRightBtn = 16 };

// Virtual key codes of the keys the windows handle in key-down events.
enum Key : uint16_t {
  kVkBack = 8, kVkTab = 9, kVkReturn = 13, kVkEscape = 27, kVkSpace = 32, kVkPrior = 33, kVkNext = 34,
  kVkEnd = 35, kVkHome = 36, kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40, kVkInsert = 45,
  kVkDelete = 46, kVkF1 = 112,
};

enum class ControlKind {
  Form, Label, Button, CheckBox, RadioButton, Edit, NumberEdit, ComboBox, HistoryCombo, UpDown, TrackBar,
  ProgressBar, MultiLevelProgressBar, PageControl, TabSheet, GroupBox, Panel, Bevel, Splitter, StringGrid,
  Memo, CodeMemo, Timer, PopupMenu, MenuItem, FileDialog, UndoRedo,
};

// What changed, for a view to re-read the part of the control it shows.
enum class Change {
  Bounds, Visible, Enabled, Font, Color, Hint, Caption, Text, State, Items, Value, Children, Cells, Selection,
  Scroll, Layout, Focus, Style, Show, Hide, Modal, Screenshot, HintCancel,
};

// What a view implements to mirror a form: called on the UI thread after
// every change of the form or of a control in it, with the state already
// changed. A view must not change the model from inside these calls.
class ControlObserver {
 public:
  virtual ~ControlObserver() = default;
  virtual void control_changed(Control& control, Change what) = 0;
  // control is about to go (its children first); the view drops its widget.
  virtual void control_destroyed(Control& control) { (void)control; }
};

using NotifyEvent = std::function<void(Control& sender)>;
using MouseEvent = std::function<void(Control& sender, MouseButton button, uint32_t shift, int x, int y)>;
using MouseMoveEvent = std::function<void(Control& sender, uint32_t shift, int x, int y)>;
// key is a Unicode code point; a handler sets it to 0 to swallow the key.
using KeyPressEvent = std::function<void(Control& sender, char32_t& key)>;
// key is a virtual key code (Key); a handler sets it to 0 to swallow it.
using KeyEvent = std::function<void(Control& sender, uint16_t& key, uint32_t shift)>;

// Calls an event through a copy, so a handler may replace or clear the
// event, or destroy the control, while it runs.
template <class F, class... A>
void fire(const F& event, A&&... args) {
  if (!event) return;
  F copy = event;
  copy(std::forward<A>(args)...);
}

class Control {
 public:
  Control(ControlKind kind, std::string name);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  ControlKind kind() const { return kind_; }
  // The component name ("OUT1", "PageControl1"); unique within a form.
  const std::string& name() const { return name_; }
  Control* parent() const { return parent_; }
  // The form this control belongs to (itself for a form; null before it is
  // placed in one).
  Form* form();
  const std::vector<std::unique_ptr<Control>>& children() const { return children_; }

  // Creates a child of type T (its constructor takes the name first) and
  // returns it; the control owns it.
  template <class T, class... A>
  T* add(A&&... args) {
    auto child = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = child.get();
    adopt(std::move(child));
    return raw;
  }
  // Depth-first search of this control and everything under it by name.
  Control* find(const std::string& name);
  template <class T>
  T* find_as(const std::string& name) {
    return dynamic_cast<T*>(find(name));
  }

  // Bounds are in the parent's client coordinates.
  const Rect& Bounds() const { return bounds_; }
  void SetBounds(int left, int top, int width, int height);
  int Left() const { return bounds_.left; }
  int Top() const { return bounds_.top; }
  int Width() const { return bounds_.width; }
  int Height() const { return bounds_.height; }
  void SetLeft(int v) { SetBounds(v, bounds_.top, bounds_.width, bounds_.height); }
  void SetTop(int v) { SetBounds(bounds_.left, v, bounds_.width, bounds_.height); }
  void SetWidth(int v) { SetBounds(bounds_.left, bounds_.top, v, bounds_.height); }
  void SetHeight(int v) { SetBounds(bounds_.left, bounds_.top, bounds_.width, v); }
  Align GetAlign() const { return align_; }
  void SetAlign(Align a);
  // The parent's edges this control keeps its distance to when the parent is
  // resized (left and top by default; left and right: it stretches).
  void SetAnchors(bool left, bool top, bool right, bool bottom);

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);
  // Visible and every parent up to the form visible.
  bool Showing() const;
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool e);
  const Font& GetFont() const { return font_; }
  void SetFont(const Font& f);
  // Background colour (kClDefault: the parent's or the platform's).
  Color GetColor() const { return color_; }
  void SetColor(Color c);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& h);
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool s);
  // Withdraws a hint shown on screen (the application's CancelHint).
  void CancelHint();
  // Text of a control that has one (caption of a label, button, box, tab,
  // form; text of an edit or combo).
  const std::string& Caption() const { return caption_; }
  virtual void SetCaption(const std::string& c);
  int Tag() const { return tag_; }
  void SetTag(int t) { tag_ = t; }
  PopupMenu* GetPopupMenu() const { return popup_; }
  void SetPopupMenu(PopupMenu* m) { popup_ = m; }
  // Input focus within the form.
  bool Focused() const;
  void SetFocus();

  NotifyEvent OnClick, OnDblClick, OnEnter, OnExit;
  MouseEvent OnMouseDown, OnMouseUp;
  MouseMoveEvent OnMouseMove;
  // The control held the mouse (a button pressed on it) and lost it before
  // the release: another window took the mouse, or the control went away.
  NotifyEvent OnMouseCaptureLost;
  KeyPressEvent OnKeyPress;
  KeyEvent OnKeyDown, OnKeyUp;

  // ---- what the user does (a view or a test calls these) ----
  // A click: fires OnClick (controls with their own click behaviour extend it).
  virtual void UserClick();
  // A double click: the click, then OnDblClick.
  virtual void UserDblClick();
  virtual void UserMouseDown(MouseButton b, uint32_t shift, int x, int y);
  virtual void UserMouseUp(MouseButton b, uint32_t shift, int x, int y);
  virtual void UserMouseMove(uint32_t shift, int x, int y);
  // The mouse pressed on this control was taken away before its release.
  void UserMouseCaptureLost();
  // A character typed while this control has the focus: OnKeyPress (the
  // form's first when it previews keys), then the control's own handling
  // of what is left. Returns the key as the handlers left it.
  virtual char32_t UserKeyPress(char32_t key);
  // A key pressed: OnKeyDown (the form's first when it previews keys).
  virtual uint16_t UserKeyDown(uint16_t key, uint32_t shift);
  virtual void UserKeyUp(uint16_t key, uint32_t shift);
  // The user moved the focus here (fires OnExit of the control that had it,
  // then OnEnter).
  void UserFocus();
  // The user opens the control's popup menu at (x, y): its OnPopup runs.
  void UserContextMenu(int x, int y);

  // Tells the form's observer that part of this control changed.
  void changed(Change what);

 protected:
  // Re-lays the anchored children after this control's size changed from
  // old_w x old_h, then the docked ones.
  void layout_children(int old_w, int old_h);
  // Places the docked (aligned) children in the client area.
  void realign();
  // Destroys every child (a form does it first in its own destructor).
  void destroy_children();
  // Sets the visibility without events (a form starts hidden).
  void init_visible(bool v) { visible_ = v; }
  // What typing a character does beyond the events (edits insert it).
  virtual void key_default(char32_t key) { (void)key; }
  virtual uint16_t keydown_default(uint16_t key, uint32_t shift) {
    (void)shift;
    return key;
  }

 private:
  void adopt(std::unique_ptr<Control> child);
  void notify_destroyed();

  ControlKind kind_;
  std::string name_;
  Control* parent_ = nullptr;
  std::vector<std::unique_ptr<Control>> children_;
  Rect bounds_;
  Align align_ = Align::None;
  bool anchor_left_ = true, anchor_top_ = true, anchor_right_ = false, anchor_bottom_ = false;
  bool visible_ = true;
  bool enabled_ = true;
  Font font_;
  Color color_ = kClDefault;
  std::string hint_;
  bool show_hint_ = false;
  std::string caption_;
  int tag_ = 0;
  PopupMenu* popup_ = nullptr;
};

// Stores value into one of c's fields and tells c's observer, only when it
// differs (the setters of every control kind).
template <class T>
void set_and_notify(Control& c, T& field, const T& value, Change what) {
  if (field == value) return;
  field = value;
  c.changed(what);
}

}  // namespace crvn::forms
