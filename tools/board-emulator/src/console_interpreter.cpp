// The emulated board's console interpreter.
#include "board_emulator/console_interpreter.h"

#include <cctype>

namespace emu {

namespace {

// Appends the text's bytes to the output as they are, with no terminator added.
void print(std::vector<uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// Writes one line per program entry as the number, a space, the text and CRLF, in ascending
// line-number order because std::map iterates by key.
void list(std::vector<uint8_t>& out, const std::map<uint32_t, std::string>& program) {
  for (const auto& [number, text] : program) print(out, std::to_string(number) + " " + text + "\r\n");
}

// Trims spaces only, not tabs, so "  10 PRINT  " becomes "10 PRINT" and a line of nothing but
// spaces becomes empty.
std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

void ConsoleInterpreter::prompt(std::vector<uint8_t>& out) { print(out, "> "); }

// NUL and CR are dropped, so a host's CRLF ends the line once, at the LF. Ctrl-C (0x03) discards
// the partial line and prompts again. LF echoes CRLF, runs the line and prompts again. Any other
// byte is echoed and appended, but once the line holds kLineMax bytes further bytes are dropped
// without echo.
void ConsoleInterpreter::receive(uint8_t b, std::vector<uint8_t>& out) {
  if (b == 0 || b == '\r') return;
  if (b == 0x03) {
    line_.clear();
    prompt(out);
    return;
  }
  if (b == '\n') {
    print(out, "\r\n");
    // The line is copied and line_ cleared before execute, so line_ is already empty while the
    // command runs.
    const std::string line = line_;
    line_.clear();
    execute(line, out);
    prompt(out);
    return;
  }
  if (line_.size() >= kLineMax) return;
  line_ += char(b);
  out.push_back(b);
}

void ConsoleInterpreter::execute(const std::string& typed, std::vector<uint8_t>& out) {
  const std::string line = trimmed(typed);
  if (line.empty()) return;
  if (std::isdigit(static_cast<unsigned char>(line[0]))) {
    size_t end = 0;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])) && end < 9) ++end;
    const uint32_t number = uint32_t(std::stoul(line.substr(0, end)));
    const std::string text = end < line.size() ? line.substr(end + (line[end] == ' ' ? 1 : 0)) : std::string();
    if (text.empty()) {
      ram_.erase(number);
    } else {
      ram_[number] = text;
    }
    return;
  }
  // Commands must match the whole trimmed line, and matching is case-sensitive; "run" only reports
  // whether a program is present.
  if (line == "new") {
    ram_.clear();
  } else if (line == "list") {
    list(out, ram_);
  } else if (line == "listflash") {
    list(out, flash_);
  } else if (line == "saveprogram") {
    flash_ = ram_;
    print(out, "Program saved\r\n");
  } else if (line == "loadprogram") {
    ram_ = flash_;
    print(out, "Program loaded\r\n");
  } else if (line == "run") {
    print(out, ram_.empty() ? "No program\r\n" : "Running\r\n");
  } else {
    print(out, "Syntax error\r\n");
  }
}

}  // namespace emu
