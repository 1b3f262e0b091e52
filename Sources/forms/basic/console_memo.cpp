// The console memo behind the drain.
#include "forms/basic/console_memo.h"

namespace crvn::forms::basic {

// While drawing is suspended the edit goes straight to the working copy and the memo is left
// alone. Otherwise the memo's lines are copied, edited and handed back, so each call is one memo
// update.
template <class F>
void MemoConsoleLines::change(F&& f) {
  if (suspended_) {
    f(work_);
    return;
  }
  std::vector<std::string> lines = memo_.Lines();
  f(lines);
  memo_.SetLines(std::move(lines));
}

void MemoConsoleLines::SetLastLine(const std::string& text) {
  change([&](std::vector<std::string>& l) {
    // An empty list gets one line first so that back() is valid; SetLastLine on an empty memo
    // therefore leaves one line holding text.
    if (l.empty()) l.emplace_back();
    l.back() = text;
  });
}

void MemoConsoleLines::AddLine(const std::string& text) {
  change([&](std::vector<std::string>& l) { l.push_back(text); });
}

void MemoConsoleLines::RemoveFirstLine() {
  change([](std::vector<std::string>& l) {
    if (!l.empty()) l.erase(l.begin());
  });
}

void MemoConsoleLines::Clear() {
  change([](std::vector<std::string>& l) { l.clear(); });
}

void MemoConsoleLines::SuspendDrawing() {
  if (suspended_) return;
  // A second suspend returns early, because taking the snapshot again while suspended would
  // overwrite work_ and drop the edits made so far.
  work_ = memo_.Lines();
  suspended_ = true;
}

void MemoConsoleLines::ResumeDrawing() {
  if (!suspended_) return;
  suspended_ = false;
  memo_.SetLines(std::move(work_));
  // The moved-from copy is cleared so that it holds no leftover lines until the next snapshot.
  work_.clear();
}

void MemoConsoleLines::ShowLastLine() {
  // This reads the memo, not the working copy, so while suspended the caret goes to the end of the
  // memo's last line. An empty memo leaves the caret where it is.
  const int last = int(memo_.Lines().size()) - 1;
  if (last < 0) return;
  memo_.SetCaret(last, int(memo_.Lines()[size_t(last)].size()));
}

}  // namespace crvn::forms::basic
