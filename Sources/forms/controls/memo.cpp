// Memos and the code memo.
#include "forms/controls/memo.h"

#include <algorithm>
#include <cctype>

#include "forms/controls/edits.h"

namespace crvn::forms {

namespace {

// Splits at "\r\n", "\n" or a lone "\r". A trailing break adds no empty line: "a\nb\n" gives
// {"a","b"}, and "" gives {""}.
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

// Every line of text, the empty one after a last line break too.
std::vector<std::string> split_every_line(const std::string& text) {
  std::vector<std::string> lines = split_lines(text);
  // "a\n" gives {"a",""}, so replace_range keeps the empty line that a typed break makes for the
  // caret.
  if (!text.empty() && (text.back() == '\n' || text.back() == '\r')) lines.emplace_back();
  return lines;
}

// Folds case byte by byte with std::tolower, so only ASCII letters fold and multi-byte UTF-8 must
// match exactly. An empty prefix matches every string.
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

// Equal lines return early, with no rewrites bump, no text_changed and no OnChange. The selection
// is clamped to the new lines before text_changed and OnChange handlers see it, while text_changed
// still gets the old selection as before.
void Memo::replace_lines(std::vector<std::string> lines, bool by_user) {
  if (lines == lines_) return;
  const TextSel before = sel_;
  lines_ = std::move(lines);
  ++log_.rewrites;
  sel_ = {clamped(sel_.anchor), clamped(sel_.caret)};
  changed(Change::Text);
  text_changed(by_user, before);
  fire(OnChange, static_cast<Control&>(*this));
}

void Memo::SetLines(std::vector<std::string> lines) { replace_lines(std::move(lines), false); }

// The new vector is always one line longer, so replace_lines never returns early. The caret at
// (size,0) stands on the line after the last and survives the clamp.
void Memo::AddLine(const std::string& line) {
  std::vector<std::string> lines = lines_;
  lines.push_back(line);
  const TextPos end{int(lines.size()), 0};
  sel_ = {end, end};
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
  // Skipped new lines count as both dropped and appended. So appended minus dropped equals the
  // growth of the line count since the last rewrite, and no rewrites bump is made here.
  log_.dropped += drop_old + skip_new;
  log_.appended += lines.size();
  const TextSel before = sel_;
  // lines is non-empty and keep is at least 1, so at least one line remains and last is never
  // negative.
  const TextPos last{int(lines_.size()) - 1, 0};
  sel_ = {last, last};
  changed(Change::Text);
  text_changed(false, before);
  fire(OnChange, static_cast<Control&>(*this));
}

void Memo::Clear() { replace_lines({}, false); }

// Joins with "\n" only, so a text set with "\r\n" comes back with "\n" and without a trailing
// break.
std::string Memo::Text() const {
  std::string out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines_[i];
  }
  return out;
}

// Empty text gives no lines at all, not the single empty line that split_lines("") would give.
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

// Columns count code points. On the line after the last, the column is forced to 0: with lines
// {"ab"}, (5,9) becomes (1,0).
TextPos Memo::clamped(TextPos p) const {
  const int last = int(lines_.size());  // the caret may stand on the empty line after the last
  p.line = std::clamp(p.line, 0, last);
  p.col = std::clamp(p.col, 0, p.line < last ? int(Utf8Length(lines_[size_t(p.line)])) : 0);
  return p;
}

void Memo::SetSel(TextSel sel) {
  sel = {clamped(sel.anchor), clamped(sel.caret)};
  if (sel == sel_) return;
  sel_ = sel;
  changed(Change::Selection);
}

void Memo::SelectAll() {
  const int last = int(lines_.size()) - 1;
  // With no lines this selects (0,0) to (0,0).
  SetSel({{0, 0}, last < 0 ? TextPos{} : TextPos{last, int(Utf8Length(lines_.back()))}});
}

std::string Memo::SelText() const {
  const TextPos from = sel_.Begin(), to = sel_.End();
  std::string out;
  for (int i = from.line; i <= to.line && i < int(lines_.size()); ++i) {
    const std::string& line = lines_[size_t(i)];
    // Columns become byte offsets separately on each line, because multi-byte characters make them
    // differ.
    const size_t a = i == from.line ? Utf8Offset(line, size_t(from.col)) : 0;
    const size_t b = i == to.line ? Utf8Offset(line, size_t(to.col)) : line.size();
    if (i > from.line) out += '\n';
    out += line.substr(a, b - a);
  }
  if (to.line >= int(lines_.size()) && to.line > from.line) out += '\n';  // up to the empty line after the last
  return out;
}

void Memo::SetTopLine(int line) {
  // Clamped to the last line, or to 0 when there are no lines.
  line = std::clamp(line, 0, std::max(int(lines_.size()) - 1, 0));
  if (line == top_line_) return;
  top_line_ = line;
  changed(Change::Scroll);
}

void Memo::UserType(const std::string& text) {
  if (read_only_ || !Enabled()) return;
  // by_user is true, so a code memo records this change for undo.
  replace_lines(text.empty() ? std::vector<std::string>{} : split_lines(text), true);
}

// Precondition: from is not after to. Example: with {"abc"}, from (0,1), to (0,2) and text "X\nY",
// joined is "aX\nYc", the lines become {"aX","Yc"} and the caret ends at (1,1). A one-line text
// "Z" ends the caret at from.col+1.
void Memo::replace_range(TextPos from, TextPos to, const std::string& text) {
  std::vector<std::string> lines = lines_;
  // to.line may be the line after the last, and resizing gives it an empty string so the indexing
  // stays in range.
  if (to.line >= int(lines.size())) lines.resize(size_t(to.line) + 1);
  const std::string& first = lines[size_t(from.line)];
  const std::string& last = lines[size_t(to.line)];
  // first and last refer into lines, so joined must be built before the erase and insert change
  // the vector.
  const std::string joined =
      first.substr(0, Utf8Offset(first, size_t(from.col))) + text + last.substr(Utf8Offset(last, size_t(to.col)));
  const std::vector<std::string> parts = split_every_line(joined);
  lines.erase(lines.begin() + from.line, lines.begin() + to.line + 1);
  lines.insert(lines.begin() + from.line, parts.begin(), parts.end());
  const std::vector<std::string> text_lines = split_every_line(text);
  const TextPos end{from.line + int(text_lines.size()) - 1,
                    int(Utf8Length(text_lines.back())) + (text_lines.size() == 1 ? from.col : 0)};
  replace_lines(std::move(lines), true);
  // replace_lines only clamps the old selection, so the caret is set afterwards. This happens even
  // when the text did not change and replace_lines returned early.
  SetCaret(end.line, end.col);
}

void Memo::UserInsert(const std::string& text) {
  if (read_only_ || !Enabled()) return;
  replace_range(sel_.Begin(), sel_.End(), text);
}

void Memo::key_default(char32_t key) {
  if (read_only_) return;
  if (key == U'\r' || key == U'\n') {
    replace_range(sel_.Begin(), sel_.End(), "\n");
  } else if (key == 8) {
    TextPos from = sel_.Begin();
    if (sel_.Empty()) {
      if (from.col > 0) {
        --from.col;
      } else if (from.line > 0) {
        --from.line;  // the line break before the caret
        from.col = int(Utf8Length(lines_[size_t(from.line)]));
      }
    }
    replace_range(from, sel_.End(), "");
  } else if (key >= 32 || key == U'\t') {
    replace_range(sel_.Begin(), sel_.End(), Utf8Encode(key));
  }
}

uint16_t Memo::keydown_default(uint16_t key, uint32_t shift) {
  // Delete with Shift, Ctrl or Alt, or any other key, is returned unhandled. A return of 0 means
  // the key was consumed.
  if (key != kVkDelete || read_only_ || (shift & (kShift | kCtrl | kAlt)) != 0) return key;
  TextPos to = sel_.End();
  if (sel_.Empty()) {
    // The caret may stand on the line after the last, where there is nothing to delete.
    if (to.line < int(lines_.size()) && to.col < int(Utf8Length(lines_[size_t(to.line)]))) {
      ++to.col;
    } else if (to.line + 1 < int(lines_.size())) {
      to = {to.line + 1, 0};  // the line break after the caret
    }
  }
  replace_range(sel_.Begin(), to, "");
  return 0;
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
  // Indexed by the enum's value. The array has one slot for each of the 9 TokenKind values.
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
    // The pointers point into templates_ and are invalid after SetTemplates.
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
    // The first hint whose name matches wins.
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

void CodeMemo::text_changed(bool by_user, const TextSel& before) {
  // Undo and Redo set restoring_ so that their own replace_lines leaves both stacks alone.
  // AppendLines and SetLines come in with by_user false and wipe the history.
  if (!restoring_) {
    if (by_user && undo_limit_ > 0) {
      // lines_ already holds the new text, so last_ is the text this change replaced. It is pushed
      // together with the selection it was made on.
      undo_.push_back({last_, before});
      if (int(undo_.size()) > undo_limit_) undo_.erase(undo_.begin());
      redo_.clear();
    } else if (!by_user) {
      // A text the program set is a new start: nothing to undo into.
      undo_.clear();
      redo_.clear();
    }
  }
  // Updated even while restoring, so the next user change snapshots the restored text.
  last_ = Lines();
}

void CodeMemo::restore(Snapshot to, std::vector<Snapshot>& other) {
  // The current state goes onto the opposite stack first, so Undo feeds Redo and the reverse.
  other.push_back({Lines(), Sel()});
  restoring_ = true;
  replace_lines(std::move(to.lines), true);
  restoring_ = false;
  // Set after the lines, so the selection is clamped against the restored text.
  SetSel(to.sel);
}

void CodeMemo::Undo() {
  if (undo_.empty()) return;
  Snapshot back = std::move(undo_.back());
  undo_.pop_back();
  restore(std::move(back), redo_);
}

void CodeMemo::Redo() {
  if (redo_.empty()) return;
  Snapshot again = std::move(redo_.back());
  redo_.pop_back();
  restore(std::move(again), undo_);
}

void CodeMemo::ClearUndo() {
  undo_.clear();
  redo_.clear();
}

uint16_t CodeMemo::keydown_default(uint16_t key, uint32_t shift) {
  // Requires Ctrl without Alt, with Shift allowed. Ctrl+Z undoes, and Ctrl+Shift+Z or Ctrl+Y
  // redoes.
  if ((shift & (kCtrl | kAlt)) == kCtrl && (key == 'Z' || key == 'Y')) {
    if (key == 'Z' && (shift & kShift) == 0) Undo(); else Redo();
    return 0;
  }
  return Memo::keydown_default(key, shift);
}

}  // namespace crvn::forms
