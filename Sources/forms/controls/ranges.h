// Controls that show or take a position in a range: up-downs (with an
// associated edit), track bars, progress bars and the multi-level progress
// bar whose bands of colour stack from the bottom of the range.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "forms/controls/control.h"

namespace crvn::forms {

class Edit;

// Position changes in code fire nothing and show in the associated edit; a
// user's click fires OnChanging (which may refuse), moves by Increment
// within Min..Max (wrapping when Wrap), then OnClickButton.
class UpDown : public Control {
 public:
  explicit UpDown(std::string name);
  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetRange(int min, int max);
  int Position() const { return position_; }
  void SetPosition(int p);
  int Increment() const { return increment_; }
  void SetIncrement(int i) { increment_ = i; }
  bool Wrap() const { return wrap_; }
  void SetWrap(bool w) { wrap_ = w; }
  // The edit that shows the position as decimal text (null: none).
  Edit* Associate() const { return associate_; }
  void SetAssociate(Edit* e);

  std::function<void(Control& sender, bool& allow_change)> OnChanging;
  std::function<void(Control& sender, bool up)> OnClickButton;

  // The user clicked the up (true) or down arrow.
  void UserClickButton(bool up);

 private:
  void show_in_associate();
  int min_ = 0, max_ = 100, position_ = 0, increment_ = 1;
  bool wrap_ = false;
  Edit* associate_ = nullptr;
};

enum class TickMarks { BottomRight, TopLeft, Both };
enum class Orientation { Horizontal, Vertical };

// A track bar fires OnChange on every actual change of its position, in
// code as by the user; a position set to the value it has fires nothing.
class TrackBar : public Control {
 public:
  explicit TrackBar(std::string name);
  int Min() const { return min_; }
  int Max() const { return max_; }
  // The position is kept within the range (which may fire OnChange).
  void SetRange(int min, int max);
  int Position() const { return position_; }
  void SetPosition(int p);
  int Frequency() const { return frequency_; }
  void SetFrequency(int f);
  // What an arrow key moves (line) and what a page key or a click beside
  // the thumb moves (page); at least 0.
  int LineSize() const { return line_size_; }
  void SetLineSize(int s);
  int PageSize() const { return page_size_; }
  void SetPageSize(int s);
  TickMarks GetTickMarks() const { return tick_marks_; }
  void SetTickMarks(TickMarks t);
  int ThumbLength() const { return thumb_length_; }
  void SetThumbLength(int t);
  Orientation GetOrientation() const { return orientation_; }
  void SetOrientation(Orientation o);

  NotifyEvent OnChange;

  // The user dragged the thumb (or used the keys) to p.
  void UserSetPosition(int p);

 private:
  int min_ = 0, max_ = 10, position_ = 0, frequency_ = 1, thumb_length_ = 20, line_size_ = 1, page_size_ = 2;
  TickMarks tick_marks_ = TickMarks::BottomRight;
  Orientation orientation_ = Orientation::Horizontal;
};

class ProgressBar : public Control {
 public:
  explicit ProgressBar(std::string name);
  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetRange(int min, int max);
  int Position() const { return position_; }
  // Kept within the range.
  void SetPosition(int p);
  int Step() const { return step_; }
  void SetStep(int s) { step_ = s; }
  void StepIt() { SetPosition(position_ + step_); }
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool s);

 protected:
  ProgressBar(ControlKind kind, std::string name);

 private:
  int min_ = 0, max_ = 100, position_ = 0, step_ = 10;
  bool smooth_ = false;
};

// One band of a multi-level bar: drawn from `color` to `color_to`, from its
// level's percentage of the range up to the next level's.
struct ProgressLevel {
  Color color = kClLime;
  Color color_to = kClLime;
  int percent = 0;  // where the band starts, in % of the range (level 0: 0)
};

// A progress bar drawn in coloured bands, with a text on it.
class MultiLevelProgressBar : public ProgressBar {
 public:
  explicit MultiLevelProgressBar(std::string name, int levels = 4);
  const std::vector<ProgressLevel>& Levels() const { return levels_; }
  void SetLevelColors(int level, Color color, Color color_to);
  void SetLevelPercent(int level, int percent);
  // The text shown on the bar (the caption); ShowText switches it on.
  bool ShowText() const { return show_text_; }
  void SetShowText(bool s);
  int Steps() const { return steps_; }
  void SetSteps(int s);
  bool Border() const { return border_; }
  void SetBorder(bool b);

 private:
  std::vector<ProgressLevel> levels_;
  bool show_text_ = true, border_ = true;
  int steps_ = 20;
};

}  // namespace crvn::forms
