// The console drain's view of the console memo: while drawing is suspended
// the drain works on a copy of the lines, and resuming hands the memo the
// result in one change, so a tick of 255 bytes redraws the console once.
#pragma once
#include <string>
#include <vector>

#include "forms/basic/console_drain.h"
#include "forms/controls/memo.h"

namespace crvn::forms::basic {

class MemoConsoleLines : public ConsoleLines {
 public:
  explicit MemoConsoleLines(Memo& memo) : memo_(memo) {}

  size_t LineCount() const override { return lines().size(); }
  std::string LastLine() const override { return lines().empty() ? std::string() : lines().back(); }
  void SetLastLine(const std::string& text) override;
  void AddLine(const std::string& text) override;
  void RemoveFirstLine() override;
  void Clear() override;
  void SuspendDrawing() override;
  void ResumeDrawing() override;
  void ShowLastLine() override;

 private:
  const std::vector<std::string>& lines() const { return suspended_ ? work_ : memo_.Lines(); }
  // The lines to change: the copy while suspended, else a copy the memo
  // gets back at once.
  template <class F>
  void change(F&& f);

  Memo& memo_;
  bool suspended_ = false;
  std::vector<std::string> work_;
};

}  // namespace crvn::forms::basic
