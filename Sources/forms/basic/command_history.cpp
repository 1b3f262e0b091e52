// The command line's history.
#include "forms/basic/command_history.h"

#include <algorithm>

namespace crvn::forms::basic {

// Every earlier copy is dropped before the line is inserted at the front, so entering "run" again
// moves it to the top; past kHistoryMax, the oldest lines go.
void CommandHistory::Add(const std::string& line) {
  if (line.empty()) return;
  lines_.erase(std::remove(lines_.begin(), lines_.end(), line), lines_.end());
  lines_.insert(lines_.begin(), line);
  if (lines_.size() > kHistoryMax) lines_.resize(kHistoryMax);
}

}  // namespace crvn::forms::basic
