// One-line edits: the plain edit and the number edit (integer or decimal,
// with a fixed count of decimals, typed keys filtered, and a validation
// event when the user is done). Both may carry an attached label.
#pragma once
#include <string>

#include "forms/controls/control.h"

namespace crvn::forms {

enum class LabelPosition { Left, Above };

class Edit : public Control {
 public:
  explicit Edit(std::string name, std::string text = {});

  // The text is the control's caption. Setting another text, in code or by
  // the user, fires OnChange.
  const std::string& Text() const { return Caption(); }
  void SetText(const std::string& t) { SetCaption(t); }
  void SetCaption(const std::string& c) override;
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool r);
  // Longest text the user may type, in characters (0: no limit).
  int MaxLength() const { return max_length_; }
  void SetMaxLength(int m) { max_length_ = m < 0 ? 0 : m; }
  // The caret (character index) and selection length.
  int SelStart() const { return sel_start_; }
  int SelLength() const { return sel_length_; }
  void SetSel(int start, int length);
  // An attached label beside or above the edit.
  const std::string& LabelCaption() const { return label_caption_; }
  void SetLabelCaption(const std::string& c);
  LabelPosition GetLabelPosition() const { return label_position_; }
  void SetLabelPosition(LabelPosition p);
  // Return moves the focus on to the next control instead of pressing the
  // form's default button.
  bool ReturnIsTab() const { return return_is_tab_; }
  void SetReturnIsTab(bool r) { return_is_tab_ = r; }

  NotifyEvent OnChange;

  // ---- what the user does ----
  // The user changed the text to t (typing, pasting, deleting); nothing
  // when the edit is read-only or disabled; cut to MaxLength.
  virtual void UserType(const std::string& t);
  // The user is done with the edit (Enter, or the focus leaves it).
  virtual void UserCommit() {}

 protected:
  Edit(ControlKind kind, std::string name, std::string text);
  // Typed characters go in at the caret; backspace deletes before it.
  void key_default(char32_t key) override;

 private:
  bool read_only_ = false;
  bool return_is_tab_ = false;
  int max_length_ = 0;
  int sel_start_ = 0, sel_length_ = 0;
  std::string label_caption_;
  LabelPosition label_position_ = LabelPosition::Left;
};

enum class NumberType { Integer, Float };

// A number edit: its text is a number as the user typed it or as the program
// formatted it. Typed keys other than digits, one decimal separator ('.' or
// ','), a leading '-' when signed, and control keys are swallowed; the rule
// holds for the text the key would make (typing over a selection).
class NumberEdit : public Edit {
 public:
  explicit NumberEdit(std::string name, std::string text = {});
  NumberType Type() const { return type_; }
  void SetType(NumberType t) { type_ = t; }
  // Decimals shown by SetFloatValue.
  int Precision() const { return precision_; }
  void SetPrecision(int p) { precision_ = p < 0 ? 0 : p; }
  bool Signed() const { return signed_; }
  void SetSigned(bool s) { signed_ = s; }

  // The text as a number (either separator; LenientStrToFloat): false when
  // it is not one.
  bool TryFloatValue(double* out) const;
  // Sets the text to value with Precision decimals and the host's separator.
  void SetFloatValue(double value);
  void SetIntValue(long long value);

  // On UserCommit: value is the text; a handler may change it (the edit then
  // shows the change) and clears valid to refuse it.
  std::function<void(Control& sender, std::string& value, bool& valid)> OnValueValidate;

  // Whether text is one the edit's keys could have typed: digits, one
  // decimal separator (decimal edits), a leading '-' (signed edits). A view
  // keeps a paste only when the edit admits what it makes.
  bool Admits(const std::string& text) const;
  void UserCommit() override;

 protected:
  // A typed key replaces the selection; it goes in when the text it makes
  // keeps the rules above.
  void key_default(char32_t key) override;

  NumberType type_ = NumberType::Integer;
  int precision_ = 0;
  bool signed_ = true;
};

// UTF-8 helpers for the text controls: the number of code points, and the
// byte offset of code point index i (clamped to the text).
size_t Utf8Length(const std::string& s);
size_t Utf8Offset(const std::string& s, size_t index);
// The code point as UTF-8.
std::string Utf8Encode(char32_t c);

}  // namespace crvn::forms
