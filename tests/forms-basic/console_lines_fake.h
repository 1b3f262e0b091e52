// A console memo for the drain tests: lines in a vector, with the drawing
// suspensions counted.
#pragma once
#include <string>
#include <vector>

#include "forms/basic/console_drain.h"

namespace crvn::testing {

class VectorConsole : public forms::basic::ConsoleLines {
 public:
  size_t LineCount() const override { return lines.size(); }
  std::string LastLine() const override { return lines.empty() ? std::string() : lines.back(); }
  void SetLastLine(const std::string& t) override {
    if (lines.empty()) lines.emplace_back();
    lines.back() = t;
  }
  void AddLine(const std::string& t) override { lines.push_back(t); }
  void RemoveFirstLine() override { lines.erase(lines.begin()); }
  void Clear() override { lines.clear(); }
  void SuspendDrawing() override { ++suspended; }
  void ResumeDrawing() override { --suspended; }
  void ShowLastLine() override { ++shown; }

  std::vector<std::string> lines;
  int suspended = 0;  // suspensions not yet resumed
  int shown = 0;
};

}  // namespace crvn::testing
