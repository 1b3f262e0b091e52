// Up-downs, track bars and progress bars.
#include "forms/controls/ranges.h"

#include <algorithm>

#include "forms/controls/edits.h"

namespace crvn::forms {

namespace {
// lo must not exceed hi; the SetRange methods keep max_ at least min_. For example, clamp(150, 0,
// 100) gives 100.
int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

UpDown::UpDown(std::string name) : Control(ControlKind::UpDown, std::move(name)) {}

void UpDown::SetRange(int min, int max) {
  min_ = min;
  // A max below min is raised to min, so SetRange(10, 5) gives the range 10..10.
  max_ = std::max(min, max);
  changed(Change::Style);
  // The current position is clamped into the new range. Through SetPosition this may raise a Value
  // change, and it refreshes the associated edit.
  SetPosition(position_);
}

void UpDown::SetPosition(int p) {
  p = clamp(p, min_, max_);
  if (p != position_) {
    position_ = p;
    changed(Change::Value);
  }
  // The edit is refreshed even when the position did not move, so a range change or a new
  // associate still shows the current value.
  show_in_associate();
}

void UpDown::SetAssociate(Edit* e) {
  associate_ = e;
  show_in_associate();
}

void UpDown::show_in_associate() {
  // The position is shown as decimal text; for example, -5 becomes "-5".
  if (associate_ != nullptr) associate_->SetText(std::to_string(position_));
}

void UpDown::UserClickButton(bool up) {
  if (!Enabled()) return;
  bool allow = true;
  fire(OnChanging, static_cast<Control&>(*this), allow);
  if (!allow) return;
  // OnChanging can refuse before anything moves. With Wrap, an overshoot jumps to the opposite end
  // rather than carrying the excess. For example, with range 0..10 and increment 5, position 9
  // plus 5 gives 14, which becomes 0. Without Wrap, SetPosition clamps it to 10.
  int p = position_ + (up ? increment_ : -increment_);
  if (wrap_) {
    if (p > max_) p = min_;
    if (p < min_) p = max_;
  }
  SetPosition(p);
  // OnClickButton fires even when the position could not move, as at an end without Wrap.
  fire(OnClickButton, static_cast<Control&>(*this), up);
}

TrackBar::TrackBar(std::string name) : Control(ControlKind::TrackBar, std::move(name)) {}

void TrackBar::SetRange(int min, int max) {
  min_ = min;
  max_ = std::max(min, max);
  changed(Change::Style);
  // Clamping the position into the new range goes through SetPosition, so a narrower range can
  // fire OnChange.
  SetPosition(position_);
}

void TrackBar::SetPosition(int p) {
  p = clamp(p, min_, max_);
  if (p == position_) return;
  position_ = p;
  changed(Change::Value);
  // OnChange fires only on an actual change, in code as by the user.
  fire(OnChange, static_cast<Control&>(*this));
}

void TrackBar::SetFrequency(int f) { set_and_notify(*this, frequency_, f, Change::Style); }
// Negative line and page sizes are stored as 0.
void TrackBar::SetLineSize(int s) { set_and_notify(*this, line_size_, std::max(s, 0), Change::Style); }
void TrackBar::SetPageSize(int s) { set_and_notify(*this, page_size_, std::max(s, 0), Change::Style); }
void TrackBar::SetTickMarks(TickMarks t) { set_and_notify(*this, tick_marks_, t, Change::Style); }
void TrackBar::SetThumbLength(int t) { set_and_notify(*this, thumb_length_, t, Change::Style); }
void TrackBar::SetOrientation(Orientation o) { set_and_notify(*this, orientation_, o, Change::Style); }

void TrackBar::UserSetPosition(int p) {
  // A disabled track bar ignores the user. Otherwise the move takes the same path as code, clamped
  // and firing OnChange.
  if (Enabled()) SetPosition(p);
}

// The public constructor delegates to the protected one, which lets MultiLevelProgressBar pass its
// own kind.
ProgressBar::ProgressBar(std::string name) : ProgressBar(ControlKind::ProgressBar, std::move(name)) {}
ProgressBar::ProgressBar(ControlKind kind, std::string name) : Control(kind, std::move(name)) {}

void ProgressBar::SetRange(int min, int max) {
  min_ = min;
  max_ = std::max(min, max);
  changed(Change::Style);
  SetPosition(position_);
}

// StepIt goes through here as well, so stepping past Max stays at Max.
void ProgressBar::SetPosition(int p) { set_and_notify(*this, position_, clamp(p, min_, max_), Change::Value); }
void ProgressBar::SetSmooth(bool s) { set_and_notify(*this, smooth_, s, Change::Style); }

MultiLevelProgressBar::MultiLevelProgressBar(std::string name, int levels)
    : ProgressBar(ControlKind::MultiLevelProgressBar, std::move(name)), levels_(std::max(levels, 1)) {
  // Start percentages are spread evenly by integer division: 4 levels give 0, 25, 50, 75, and 3
  // levels give 0, 33, 66.
  for (size_t i = 0; i < levels_.size(); ++i) levels_[i].percent = int(i * 100 / levels_.size());
}

void MultiLevelProgressBar::SetLevelColors(int level, Color color, Color color_to) {
  // A level index outside the levels is ignored.
  if (level < 0 || level >= int(levels_.size())) return;
  levels_[level].color = color;
  levels_[level].color_to = color_to;
  changed(Change::Style);
}

void MultiLevelProgressBar::SetLevelPercent(int level, int percent) {
  // The value is kept within 0..100 only; it is not compared with the neighbouring levels'
  // percentages.
  if (level <= 0 || level >= int(levels_.size())) return;  // level 0 starts at 0
  set_and_notify(*this, levels_[level].percent, clamp(percent, 0, 100), Change::Style);
}

void MultiLevelProgressBar::SetShowText(bool s) { set_and_notify(*this, show_text_, s, Change::Style); }
void MultiLevelProgressBar::SetSteps(int s) { set_and_notify(*this, steps_, s, Change::Style); }
void MultiLevelProgressBar::SetBorder(bool b) { set_and_notify(*this, border_, b, Change::Style); }

}  // namespace crvn::forms
