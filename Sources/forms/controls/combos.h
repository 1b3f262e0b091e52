// Drop-down combo boxes and the history combo (a command line that keeps
// the lines entered, newest first). Setting the text or the item index in
// code fires nothing; a user's selection fires OnClick, then OnSelect (or
// OnChange when there is no OnSelect); a user's typing fires OnChange.
#pragma once
#include <string>
#include <vector>

#include "forms/controls/edits.h"

namespace crvn::forms {

enum class ComboStyle { DropDown, DropDownList };

class ComboBox : public Control {
 public:
  explicit ComboBox(std::string name);

  const std::vector<std::string>& Items() const { return items_; }
  void SetItems(std::vector<std::string> items);
  void AddItem(const std::string& item);
  void ClearItems();
  // -1: no item. Selecting in code sets the text, without events.
  int ItemIndex() const { return item_index_; }
  void SetItemIndex(int i);
  const std::string& Text() const { return Caption(); }
  // Sets the text without events; the item index follows an equal item.
  void SetText(const std::string& t);
  ComboStyle Style() const { return style_; }
  void SetStyle(ComboStyle s);
  int DropDownCount() const { return drop_down_count_; }
  void SetDropDownCount(int n) { drop_down_count_ = n; }
  const std::string& LabelCaption() const { return label_caption_; }
  void SetLabelCaption(const std::string& c);
  LabelPosition GetLabelPosition() const { return label_position_; }
  void SetLabelPosition(LabelPosition p);

  NotifyEvent OnChange, OnSelect;

  // ---- what the user does ----
  // The user picked item i from the list.
  void UserSelect(int i);
  // The user typed t into the edit part (DropDown style only).
  void UserType(const std::string& t);

 protected:
  ComboBox(ControlKind kind, std::string name);

 private:
  std::vector<std::string> items_;
  int item_index_ = -1;
  ComboStyle style_ = ComboStyle::DropDown;
  int drop_down_count_ = 8;
  std::string label_caption_;
  LabelPosition label_position_ = LabelPosition::Left;
};

// A command line that keeps a history of the lines entered: AddHistory puts
// a line first (an equal older entry goes), at most MaxHistory lines; the
// history is the item list.
class HistoryCombo : public ComboBox {
 public:
  explicit HistoryCombo(std::string name);
  int MaxHistory() const { return max_history_; }
  void SetMaxHistory(int m);
  void AddHistory(const std::string& line);

 private:
  int max_history_ = 100;
};

}  // namespace crvn::forms
