// The command line's history: the lines entered, newest first, at most 100;
// a line entered again moves to the top. Not saved anywhere.
#pragma once
#include <string>
#include <vector>

namespace crvn::forms::basic {

constexpr size_t kHistoryMax = 100;
constexpr int kHistoryDropDownLines = 16;

class CommandHistory {
 public:
  // An empty line is not kept.
  void Add(const std::string& line);
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace crvn::forms::basic
