// Plain and number edits.
#include "forms/controls/edits.h"

#include "forms/support/lenient_number.h"

namespace crvn::forms {

size_t Utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) {
    // Counts code points by skipping continuation bytes (10xxxxxx); the two-byte "é" counts as 1.
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

size_t Utf8Offset(const std::string& s, size_t index) {
  size_t i = 0, n = 0;
  while (i < s.size()) {
    if (((unsigned char)s[i] & 0xC0) != 0x80) {
      // Returns the byte offset where code point index starts; an index at or past the end gives
      // s.size().
      if (n == index) return i;
      ++n;
    }
    ++i;
  }
  return s.size();
}

std::string Utf8Encode(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
  return out;
}

Edit::Edit(std::string name, std::string text) : Edit(ControlKind::Edit, std::move(name), std::move(text)) {}

Edit::Edit(ControlKind kind, std::string name, std::string text) : Control(kind, std::move(name)) {
  // Control::SetCaption is called directly, so constructing the edit fires no OnChange; the caret
  // starts after the last character.
  Control::SetCaption(text);
  sel_start_ = int(Utf8Length(text));
}

void Edit::SetCaption(const std::string& c) {
  if (c == Caption()) return;
  Control::SetCaption(c);
  const int len = int(Utf8Length(c));
  // The selection is clamped to the new length: start 4, length 2 on a new text of 5 code points
  // becomes start 4, length 1.
  if (sel_start_ > len) sel_start_ = len;
  if (sel_start_ + sel_length_ > len) sel_length_ = len - sel_start_;
  fire(OnChange, static_cast<Control&>(*this));
}

void Edit::SetReadOnly(bool r) {
  if (r == read_only_) return;
  read_only_ = r;
  changed(Change::Style);
}

void Edit::SetSel(int start, int length) {
  const int len = int(Utf8Length(Text()));
  // Both values are clamped into the text: with 5 code points, SetSel(3, 10) gives start 3, length
  // 2, and SetSel(-2, 1) gives start 0, length 1.
  start = start < 0 ? 0 : (start > len ? len : start);
  length = length < 0 ? 0 : (start + length > len ? len - start : length);
  if (start == sel_start_ && length == sel_length_) return;
  sel_start_ = start;
  sel_length_ = length;
  changed(Change::Selection);
}

void Edit::SetLabelCaption(const std::string& c) {
  if (c == label_caption_) return;
  label_caption_ = c;
  changed(Change::Style);
}

void Edit::SetLabelPosition(LabelPosition p) {
  if (p == label_position_) return;
  label_position_ = p;
  changed(Change::Style);
}

void Edit::UserType(const std::string& t) {
  if (read_only_ || !Enabled()) return;
  std::string text = t;
  // Text over MaxLength is cut by code points, not bytes: with a maximum of 3, "abcdé" becomes
  // "abc".
  if (max_length_ > 0 && Utf8Length(text) > size_t(max_length_)) text.resize(Utf8Offset(text, max_length_));
  SetText(text);
}

void Edit::key_default(char32_t key) {
  if (read_only_) return;
  std::string t = Text();
  const size_t from = Utf8Offset(t, sel_start_), to = Utf8Offset(t, sel_start_ + sel_length_);
  int caret = sel_start_;
  // Backspace deletes the selection if there is one, else the code point before the caret: "abc"
  // with the caret at 3 becomes "ab" with the caret at 2.
  if (key == 8) {
    if (sel_length_ > 0) {
      t.erase(from, to - from);
    } else if (sel_start_ > 0) {
      const size_t before = Utf8Offset(t, sel_start_ - 1);
      t.erase(before, from - before);
      --caret;
    }
  } else if (key >= 32) {
    // The selection's length is discounted because the key replaces it: with a maximum of 3, "abc"
    // with 1 selected still accepts a key.
    if (max_length_ > 0 && Utf8Length(t) - sel_length_ >= size_t(max_length_)) return;
    t.replace(from, to - from, Utf8Encode(key));
    ++caret;
  } else {
    // Other control characters change nothing.
    return;
  }
  sel_length_ = 0;
  sel_start_ = caret;
  SetText(t);
  // The selection is reported after the text so a view reads it against the new text.
  changed(Change::Selection);
}

NumberEdit::NumberEdit(std::string name, std::string text)
    : Edit(ControlKind::NumberEdit, std::move(name), std::move(text)) {}

bool NumberEdit::TryFloatValue(double* out) const { return TryLenientStrToFloat(Text(), out); }

void NumberEdit::SetFloatValue(double value) {
  // Non-Float edits are formatted with no decimals.
  SetText(FormatFixed(value, type_ == NumberType::Float ? precision_ : 0, DecimalSeparator()));
}

void NumberEdit::SetIntValue(long long value) { SetText(std::to_string(value)); }

bool NumberEdit::Admits(const std::string& text) const {
  // The empty string is admitted. A minus counts only at position 0 of a signed edit, and only one
  // separator of either kind counts, in Float mode only.
  bool separator = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') continue;
    if (c == '-' && i == 0 && signed_) continue;
    if ((c == '.' || c == ',') && type_ == NumberType::Float && !separator) {
      separator = true;
      continue;
    }
    return false;
  }
  return true;
}

void NumberEdit::key_default(char32_t key) {
  if (key >= 32) {
    // What stays of the text: all but the selection the key replaces.
    std::string rest = Text();
    // Checks run against the text without the selection, so typing '-' over a selected leading
    // minus is allowed.
    const size_t from = Utf8Offset(rest, SelStart()), to = Utf8Offset(rest, SelStart() + SelLength());
    rest.erase(from, to - from);
    // Any other printable key, such as a letter, stays rejected. Keys below 32, such as backspace,
    // go straight to the base handling.
    bool ok = key >= U'0' && key <= U'9';
    if (key == U'-') ok = signed_ && SelStart() == 0 && rest.find('-') == std::string::npos;
    if (key == U'.' || key == U',') {
      ok = type_ == NumberType::Float && rest.find('.') == std::string::npos && rest.find(',') == std::string::npos;
    }
    if (!ok) return;
  }
  Edit::key_default(key);
}

void NumberEdit::UserCommit() {
  if (!OnValueValidate) return;
  std::string value = Text();
  bool valid = true;
  fire(OnValueValidate, static_cast<Control&>(*this), value, valid);
  // The handler may rewrite value; the text changes only when the result differs.
  if (value != Text()) SetText(value);
}

}  // namespace crvn::forms
