// Moving received console bytes from the ring into the console memo: the
// 10 ms timer takes at most 255 bytes a tick, so a flood of output cannot
// freeze the window; the console-drain message takes every byte held when
// it arrives. The memo keeps at most 2,001 finished lines plus the line
// being built; drawing is suspended while a drain runs and always resumed
// at its end.
#pragma once
#include <cstdint>
#include <string>

#include "forms/basic/console_link.h"

namespace crvn::forms::basic {

constexpr int32_t kDrainPerTick = 255;
constexpr size_t kConsoleMaxLines = 2001;
// The window message that drains every byte held (the first user message
// plus 10).
constexpr uint32_t WM_CONSOLEDRAIN = 1034;

// What a drain needs of the console memo.
class ConsoleLines {
 public:
  virtual ~ConsoleLines() = default;
  virtual size_t LineCount() const = 0;
  virtual std::string LastLine() const = 0;  // "" when there is no line
  virtual void SetLastLine(const std::string& text) = 0;
  virtual void AddLine(const std::string& text) = 0;
  virtual void RemoveFirstLine() = 0;
  virtual void Clear() = 0;
  virtual void SuspendDrawing() = 0;
  virtual void ResumeDrawing() = 0;
  // Repaints and moves the caret to the last line.
  virtual void ShowLastLine() = 0;
};

// The timer's drain: at most kDrainPerTick bytes.
void DrainTick(ConsoleLink& link, ConsoleLines& console);
// The message's drain: exactly the bytes held when it is called.
void DrainAll(ConsoleLink& link, ConsoleLines& console);
// "Clear monitor": the ring and its overflow flag reset, the console left
// with one empty line.
void ResetConsole(ConsoleLink& link, ConsoleLines& console);

}  // namespace crvn::forms::basic
