// The console drains and the console reset.
#include "forms/basic/console_drain.h"

#include <vector>

#include "forms/basic/console_text.h"

namespace crvn::forms::basic {

namespace {

// A line feed: the line is finished, the oldest line goes when the memo
// holds too many, and an empty line is started.
void finish_line(ConsoleLines& console, const std::string& line) {
  console.SetLastLine(line);
  if (console.LineCount() > kConsoleMaxLines) console.RemoveFirstLine();
  console.AddLine("");
}

// Drains at most max bytes, building the last line in one string.
void drain(ConsoleLink& link, ConsoleLines& console, int32_t max) {
  if (console.LineCount() == 0) console.AddLine("");
  if (max <= 0 || link.ring().RingCount() <= 0) return;
  console.SuspendDrawing();
  std::string line = console.LastLine();
  std::vector<uint8_t> bytes(size_t(max), 0);
  const int32_t n = link.PopUnderLock(bytes.data(), max);
  for (int32_t i = 0; i < n; ++i) {
    switch (ClassifyConsoleByte(bytes[size_t(i)])) {
      case ConsoleByte::kLineFeed:
        finish_line(console, line);
        line.clear();
        break;
      case ConsoleByte::kPrintable: line += char(bytes[size_t(i)]); break;
      case ConsoleByte::kIgnored: break;
    }
  }
  console.SetLastLine(line);
  console.ResumeDrawing();
  console.ShowLastLine();
}

}  // namespace

void DrainTick(ConsoleLink& link, ConsoleLines& console) { drain(link, console, kDrainPerTick); }

void DrainAll(ConsoleLink& link, ConsoleLines& console) { drain(link, console, link.ring().RingCount()); }

void ResetConsole(ConsoleLink& link, ConsoleLines& console) {
  link.ResetUnderLock();
  console.Clear();
  console.AddLine("");
}

}  // namespace crvn::forms::basic
