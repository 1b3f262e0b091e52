// Multi-line text: the memo (lines of UTF-8 text, a selection from an anchor
// to the caret, scroll bars) and
// the code memo, an editor whose colouring comes from a tokeniser hook,
// with completion templates, parameter hints, a line-number gutter and
// undo of the user's changes. A change of the text, in code or by the
// user, fires OnChange.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "forms/controls/control.h"

namespace crvn::forms {

enum class ScrollBars { None, Horizontal, Vertical, Both };

// A place in a memo's text: line and column (code points).
struct TextPos {
  int line = 0, col = 0;
  bool operator==(const TextPos& o) const { return line == o.line && col == o.col; }
  bool operator!=(const TextPos& o) const { return !(*this == o); }
  bool operator<(const TextPos& o) const { return line < o.line || (line == o.line && col < o.col); }
};

// The selected text runs from the anchor to the caret, either way round;
// nothing is selected when they meet.
struct TextSel {
  TextPos anchor, caret;
  bool Empty() const { return anchor == caret; }
  TextPos Begin() const { return anchor < caret ? anchor : caret; }
  TextPos End() const { return anchor < caret ? caret : anchor; }
  bool operator==(const TextSel& o) const { return anchor == o.anchor && caret == o.caret; }
};

class Memo : public Control {
 public:
  explicit Memo(std::string name);

  const std::vector<std::string>& Lines() const { return lines_; }
  void SetLines(std::vector<std::string> lines);
  // Adds one line at the end (the caret goes after it).
  void AddLine(const std::string& line);
  // Adds lines at the end and drops the oldest beyond keep lines, as one
  // change; the caret goes to the start of the last line.
  void AppendLines(std::vector<std::string> lines, size_t keep);
  // How the lines came to be, for a view that shows them: a view that saw
  // the same `rewrites` only has to drop the lines dropped since and add
  // the lines appended since.
  struct LineLog {
    uint64_t rewrites = 0;  // any other change of the text
    uint64_t dropped = 0;   // lines dropped from the start by AppendLines
    uint64_t appended = 0;  // lines added at the end by AppendLines
    bool operator==(const LineLog& o) const {
      return rewrites == o.rewrites && dropped == o.dropped && appended == o.appended;
    }
  };
  const LineLog& Log() const { return log_; }
  void Clear();
  // The lines joined by "\n"; SetText splits at "\r\n", "\n" or "\r".
  std::string Text() const;
  void SetText(const std::string& text);
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool r);
  ScrollBars GetScrollBars() const { return scroll_bars_; }
  void SetScrollBars(ScrollBars s);
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool w);
  // Caret as line and column (code points), kept inside the text.
  int CaretLine() const { return sel_.caret.line; }
  int CaretCol() const { return sel_.caret.col; }
  // Moves the caret and selects nothing.
  void SetCaret(int line, int col) { SetSel({{line, col}, {line, col}}); }
  const TextSel& Sel() const { return sel_; }
  void SetSel(TextSel sel);
  void SelectAll();
  std::string SelText() const;
  // First line in view.
  int TopLine() const { return top_line_; }
  void SetTopLine(int line);

  NotifyEvent OnChange;

  // ---- what the user does ----
  // The user changed the whole text to text (the view's edit); nothing
  // when read-only or disabled.
  virtual void UserType(const std::string& text);
  // The user moved the caret or selected text.
  void UserSetCaret(int line, int col) { SetCaret(line, col); }
  void UserSetSel(TextSel sel) { SetSel(sel); }
  // The user put text in place of the selection, or at the caret (a
  // completion, a paste; "" deletes the selection): one change; the caret
  // ends after the text.
  void UserInsert(const std::string& text);

 protected:
  Memo(ControlKind kind, std::string name);
  // Typed characters and Enter replace the selection; backspace deletes
  // it, or the character before the caret.
  void key_default(char32_t key) override;
  // Delete deletes the selection, or the character after the caret.
  uint16_t keydown_default(uint16_t key, uint32_t shift) override;
  // Every change of the text passes here (code and user); before is the
  // selection the change was made on.
  virtual void text_changed(bool by_user, const TextSel& before) { (void)by_user, (void)before; }
  void replace_lines(std::vector<std::string> lines, bool by_user);

 private:
  TextPos clamped(TextPos p) const;
  // Replaces the text from..to (from first) by text, as the user.
  void replace_range(TextPos from, TextPos to, const std::string& text);

  std::vector<std::string> lines_;
  LineLog log_;
  bool read_only_ = false, word_wrap_ = true;
  ScrollBars scroll_bars_ = ScrollBars::None;
  TextSel sel_;
  int top_line_ = 0;
};

// What a token of a code line is, for its colour.
enum class TokenKind { Plain, Keyword, Function, Number, String, Comment, Symbol, Identifier, Label };

struct Token {
  int start = 0;   // byte offset in the line
  int length = 0;  // bytes
  TokenKind kind = TokenKind::Plain;
};

struct TokenFormat {
  Color color = kClWindowText;
  bool bold = false, italic = false;
  Color background = kClDefault;
};

// A completion template: typing its name offers text (a "|" in text marks
// where the caret goes).
struct CompletionTemplate {
  std::string name;
  std::string text;
  std::string description;
};

// The hint shown while the arguments of name are typed.
struct ParameterHint {
  std::string name;
  std::string hint;
};

// Tokenises one line. state is what the previous line left (0 at the first
// line: an open block comment, say); the tokeniser updates it.
using Tokenizer = std::function<std::vector<Token>(const std::string& line, int& state)>;

class CodeMemo : public Memo {
 public:
  explicit CodeMemo(std::string name);

  void SetTokenizer(Tokenizer t);
  const Tokenizer& GetTokenizer() const { return tokenizer_; }
  // The tokens of line i (through the states of the lines above it); empty
  // without a tokeniser.
  std::vector<Token> LineTokens(int line) const;
  const TokenFormat& Format(TokenKind kind) const { return formats_[int(kind)]; }
  void SetFormat(TokenKind kind, const TokenFormat& f);

  const std::vector<CompletionTemplate>& Templates() const { return templates_; }
  void SetTemplates(std::vector<CompletionTemplate> t);
  // Templates whose name starts with prefix, without regard to case.
  std::vector<const CompletionTemplate*> CompletionsFor(const std::string& prefix) const;
  bool AutoCompletion() const { return auto_completion_; }
  void SetAutoCompletion(bool a) { auto_completion_ = a; }
  const std::vector<ParameterHint>& ParameterHints() const { return hints_; }
  void SetParameterHints(std::vector<ParameterHint> h);
  // The hint of name (without regard to case); empty when there is none.
  std::string ParameterHintFor(const std::string& name) const;

  // Digits of the line-number gutter (0: no gutter).
  int GutterDigits() const { return gutter_digits_; }
  void SetGutterDigits(int d);
  int TabSize() const { return tab_size_; }
  void SetTabSize(int t) { tab_size_ = t; }
  int UndoLimit() const { return undo_limit_; }
  void SetUndoLimit(int n);
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  // Undoes the last change the user made (fires OnChange); the selection
  // it was made on comes back with the text.
  void Undo();
  void Redo();
  void ClearUndo();
  // The program changes the text on the user's command (a menu's
  // clean-up): one change the user can undo, as a typed one, and the
  // changes before it stay undoable. SetLines starts afresh instead.
  void EditLines(std::vector<std::string> lines) { replace_lines(std::move(lines), true); }

 protected:
  void text_changed(bool by_user, const TextSel& before) override;
  // Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo.
  uint16_t keydown_default(uint16_t key, uint32_t shift) override;

 private:
  struct Snapshot {
    std::vector<std::string> lines;
    TextSel sel;
  };
  void restore(Snapshot to, std::vector<Snapshot>& other);

  Tokenizer tokenizer_;
  TokenFormat formats_[9];
  std::vector<CompletionTemplate> templates_;
  std::vector<ParameterHint> hints_;
  bool auto_completion_ = false;
  int gutter_digits_ = 0, tab_size_ = 4, undo_limit_ = 100;
  std::vector<Snapshot> undo_, redo_;
  std::vector<std::string> last_;  // the text before the next change
  bool restoring_ = false;
};

}  // namespace crvn::forms
