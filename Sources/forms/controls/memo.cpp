// Memos and the code memo.
#include "forms/controls/memo.h"

#include <algorithm>
#include <cctype>

#include "forms/controls/edits.h"

namespace crvn::forms {

namespace {

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty() || lines.empty()) lines.push_back(cur);
  return lines;
}

bool starts_with_nocase(const std::string& s, const std::string& prefix) {
  if (prefix.size() > s.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower((unsigned char)s[i]) != std::tolower((unsigned char)prefix[i])) return false;
  }
  return true;
}

bool equal_nocase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && starts_with_nocase(a, b);
}

}  // namespace

Memo::Memo(std::string name) : Memo(ControlKind::Memo, std::move(name)) {}
Memo::Memo(ControlKind kind, std::string name) : Control(kind, std::move(name)) {}

void Memo::replace_lines(std::vector<std::string> lines, bool by_user) {
  if (lines == lines_) return;
  lines_ = std::move(lines);
  ++log_.rewrites;
  SetCaret(caret_line_, caret_col_);
  changed(Change::Text);
  text_changed(by_user);
  fire(OnChange, static_cast<Control&>(*this));
}

void Memo::SetLines(std::vector<std::string> lines) { replace_lines(std::move(lines), false); }

void Memo::AddLine(const std::string& line) {
  std::vector<std::string> lines = lines_;
  lines.push_back(line);
  caret_line_ = int(lines.size());
  caret_col_ = 0;
  replace_lines(std::move(lines), false);
}

void Memo::AppendLines(std::vector<std::string> lines, size_t keep) {
  if (lines.empty() || keep == 0) return;
  // Only the last `keep` of the new lines can stay.
  const size_t skip_new = lines.size() > keep ? lines.size() - keep : 0;
  const size_t total = lines_.size() + lines.size() - skip_new;
  const size_t drop_old = std::min(lines_.size(), total > keep ? total - keep : 0);
  lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(drop_old));
  lines_.insert(lines_.end(), std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(skip_new)),
                std::make_move_iterator(lines.end()));
  log_.dropped += drop_old + skip_new;
  log_.appended += lines.size();
  caret_line_ = int(lines_.size()) - 1;
  caret_col_ = 0;
  changed(Change::Text);
  text_changed(false);
  fire(OnChange, static_cast<Control&>(*this));
}

void Memo::Clear() { replace_lines({}, false); }

std::string Memo::Text() const {
  std::string out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines_[i];
  }
  return out;
}

void Memo::SetText(const std::string& text) { replace_lines(text.empty() ? std::vector<std::string>{} : split_lines(text), false); }

void Memo::SetReadOnly(bool r) {
  if (r == read_only_) return;
  read_only_ = r;
  changed(Change::Style);
}

void Memo::SetScrollBars(ScrollBars s) {
  if (s == scroll_bars_) return;
  scroll_bars_ = s;
  changed(Change::Style);
}

void Memo::SetWordWrap(bool w) {
  if (w == word_wrap_) return;
  word_wrap_ = w;
  changed(Change::Style);
}

void Memo::SetCaret(int line, int col) {
  const int last = int(lines_.size());  // the caret may stand on the empty line after the last
  line = std::clamp(line, 0, last);
  const int len = line < last ? int(Utf8Length(lines_[line])) : 0;
  col = std::clamp(col, 0, len);
  if (line == caret_line_ && col == caret_col_) return;
  caret_line_ = line;
  caret_col_ = col;
  changed(Change::Selection);
}

void Memo::SetTopLine(int line) {
  line = std::clamp(line, 0, std::max(int(lines_.size()) - 1, 0));
  if (line == top_line_) return;
  top_line_ = line;
  changed(Change::Scroll);
}

void Memo::UserType(const std::string& text) {
  if (read_only_ || !Enabled()) return;
  replace_lines(text.empty() ? std::vector<std::string>{} : split_lines(text), true);
}

void Memo::key_default(char32_t key) {
  if (read_only_) return;
  std::vector<std::string> lines = lines_;
  if (caret_line_ >= int(lines.size())) lines.resize(caret_line_ + 1);
  std::string& line = lines[caret_line_];
  const size_t at = Utf8Offset(line, caret_col_);
  int line_after = caret_line_, col_after = caret_col_;
  if (key == U'\r' || key == U'\n') {
    std::string rest = line.substr(at);
    line.erase(at);
    lines.insert(lines.begin() + caret_line_ + 1, rest);
    ++line_after;
    col_after = 0;
  } else if (key == 8) {
    if (caret_col_ > 0) {
      const size_t before = Utf8Offset(line, caret_col_ - 1);
      line.erase(before, at - before);
      --col_after;
    } else if (caret_line_ > 0) {
      col_after = int(Utf8Length(lines[caret_line_ - 1]));
      lines[caret_line_ - 1] += line;
      lines.erase(lines.begin() + caret_line_);
      --line_after;
    }
  } else if (key >= 32 || key == U'\t') {
    line.insert(at, Utf8Encode(key));
    ++col_after;
  } else {
    return;
  }
  replace_lines(std::move(lines), true);
  SetCaret(line_after, col_after);
}

CodeMemo::CodeMemo(std::string name) : Memo(ControlKind::CodeMemo, std::move(name)) {
  SetScrollBars(ScrollBars::Both);
  SetWordWrap(false);
}

void CodeMemo::SetTokenizer(Tokenizer t) {
  tokenizer_ = std::move(t);
  changed(Change::Style);
}

std::vector<Token> CodeMemo::LineTokens(int line) const {
  if (!tokenizer_ || line < 0 || line >= int(Lines().size())) return {};
  int state = 0;
  for (int i = 0; i < line; ++i) tokenizer_(Lines()[i], state);
  return tokenizer_(Lines()[line], state);
}

void CodeMemo::SetFormat(TokenKind kind, const TokenFormat& f) {
  formats_[int(kind)] = f;
  changed(Change::Style);
}

void CodeMemo::SetTemplates(std::vector<CompletionTemplate> t) {
  templates_ = std::move(t);
  changed(Change::Items);
}

std::vector<const CompletionTemplate*> CodeMemo::CompletionsFor(const std::string& prefix) const {
  std::vector<const CompletionTemplate*> out;
  for (const CompletionTemplate& t : templates_) {
    if (starts_with_nocase(t.name, prefix)) out.push_back(&t);
  }
  return out;
}

void CodeMemo::SetParameterHints(std::vector<ParameterHint> h) {
  hints_ = std::move(h);
  changed(Change::Items);
}

std::string CodeMemo::ParameterHintFor(const std::string& name) const {
  for (const ParameterHint& h : hints_) {
    if (equal_nocase(h.name, name)) return h.hint;
  }
  return {};
}

void CodeMemo::SetGutterDigits(int d) {
  if (d == gutter_digits_) return;
  gutter_digits_ = d;
  changed(Change::Style);
}

void CodeMemo::SetUndoLimit(int n) {
  undo_limit_ = std::max(n, 0);
  while (int(undo_.size()) > undo_limit_) undo_.erase(undo_.begin());
}

void CodeMemo::text_changed(bool by_user) {
  if (!restoring_) {
    if (by_user && undo_limit_ > 0) {
      undo_.push_back(last_);
      if (int(undo_.size()) > undo_limit_) undo_.erase(undo_.begin());
      redo_.clear();
    } else if (!by_user) {
      // A text the program set is a new start: nothing to undo into.
      undo_.clear();
      redo_.clear();
    }
  }
  last_ = Lines();
}

void CodeMemo::Undo() {
  if (undo_.empty()) return;
  std::vector<std::string> back = std::move(undo_.back());
  undo_.pop_back();
  redo_.push_back(Lines());
  restoring_ = true;
  replace_lines(std::move(back), true);
  restoring_ = false;
}

void CodeMemo::Redo() {
  if (redo_.empty()) return;
  std::vector<std::string> again = std::move(redo_.back());
  redo_.pop_back();
  undo_.push_back(Lines());
  restoring_ = true;
  replace_lines(std::move(again), true);
  restoring_ = false;
}

void CodeMemo::ClearUndo() {
  undo_.clear();
  redo_.clear();
}

void CodeMemo::UserInsert(const std::string& text) {
  if (ReadOnly() || !Enabled()) return;
  std::vector<std::string> lines = Lines();
  int line = CaretLine();
  if (line >= int(lines.size())) lines.resize(line + 1);
  const size_t at = Utf8Offset(lines[line], CaretCol());
  const std::string joined = lines[line].substr(0, at) + text + lines[line].substr(at);
  std::vector<std::string> parts = split_lines(joined);
  const std::vector<std::string> text_lines = split_lines(text);
  lines.erase(lines.begin() + line);
  lines.insert(lines.begin() + line, parts.begin(), parts.end());
  const int end_line = line + int(text_lines.size()) - 1;
  const int end_col = int(Utf8Length(text_lines.back())) + (text_lines.size() == 1 ? CaretCol() : 0);
  replace_lines(std::move(lines), true);
  SetCaret(end_line, end_col);
}

}  // namespace crvn::forms
