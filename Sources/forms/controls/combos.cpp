// Combo boxes and the history combo.
#include "forms/controls/combos.h"

#include <algorithm>

namespace crvn::forms {

ComboBox::ComboBox(std::string name) : ComboBox(ControlKind::ComboBox, std::move(name)) {}
ComboBox::ComboBox(ControlKind kind, std::string name) : Control(kind, std::move(name)) {}

// The index is kept by position while it stays in range: index 4 with a new list of 3 items
// becomes -1. The caption is left untouched.
void ComboBox::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  if (item_index_ >= int(items_.size())) item_index_ = -1;
  changed(Change::Items);
}

void ComboBox::AddItem(const std::string& item) {
  items_.push_back(item);
  changed(Change::Items);
}

void ComboBox::ClearItems() {
  items_.clear();
  item_index_ = -1;
  changed(Change::Items);
}

void ComboBox::SetItemIndex(int i) {
  // Any index outside -1..size-1 means no item, which also empties the text: with 3 items,
  // SetItemIndex(7) gives -1 and an empty caption.
  if (i < -1 || i >= int(items_.size())) i = -1;
  if (i == item_index_) return;
  item_index_ = i;
  Control::SetCaption(i >= 0 ? items_[i] : std::string());
  changed(Change::Selection);
}

void ComboBox::SetText(const std::string& t) {
  // The index follows the first equal item, so among duplicates the earliest wins; text with no
  // equal item sets the index to -1 but is still kept as the caption.
  auto it = std::find(items_.begin(), items_.end(), t);
  const int i = it == items_.end() ? -1 : int(it - items_.begin());
  if (i != item_index_) {
    item_index_ = i;
    changed(Change::Selection);
  }
  Control::SetCaption(t);
}

void ComboBox::SetStyle(ComboStyle s) {
  if (s == style_) return;
  style_ = s;
  changed(Change::Style);
}

void ComboBox::SetLabelCaption(const std::string& c) {
  if (c == label_caption_) return;
  label_caption_ = c;
  changed(Change::Style);
}

void ComboBox::SetLabelPosition(LabelPosition p) {
  if (p == label_position_) return;
  label_position_ = p;
  changed(Change::Style);
}

void ComboBox::UserSelect(int i) {
  // A disabled control or an out-of-range index does nothing; OnChange fires in place of OnSelect
  // only when no OnSelect handler is set.
  if (!Enabled() || i < 0 || i >= int(items_.size())) return;
  SetItemIndex(i);
  Control::SetCaption(items_[i]);
  fire(OnClick, static_cast<Control&>(*this));
  if (OnSelect) {
    fire(OnSelect, static_cast<Control&>(*this));
  } else {
    fire(OnChange, static_cast<Control&>(*this));
  }
}

void ComboBox::UserType(const std::string& t) {
  // A DropDownList has no edit part, so typing is ignored there; typing the current text again
  // fires nothing.
  if (!Enabled() || style_ != ComboStyle::DropDown || t == Text()) return;
  SetText(t);
  fire(OnChange, static_cast<Control&>(*this));
}

HistoryCombo::HistoryCombo(std::string name) : ComboBox(ControlKind::HistoryCombo, std::move(name)) {}

void HistoryCombo::SetMaxHistory(int m) {
  // At least one line is kept. Trimming drops entries from the end, the oldest, so 5 lines cut to
  // 3 keep the first three.
  max_history_ = m < 1 ? 1 : m;
  if (int(Items().size()) > max_history_) {
    std::vector<std::string> kept(Items().begin(), Items().begin() + max_history_);
    SetItems(std::move(kept));
  }
}

void HistoryCombo::AddHistory(const std::string& line) {
  std::vector<std::string> items = Items();
  // With items [b, a, c], max 2 and line a: a is removed, put first, and the list is cut to [a,
  // b].
  items.erase(std::remove(items.begin(), items.end(), line), items.end());
  items.insert(items.begin(), line);
  if (int(items.size()) > max_history_) items.resize(max_history_);
  SetItems(std::move(items));
}

}  // namespace crvn::forms
