// The constant pre-processor and the RAM program message.
#include "forms/basic/program_message.h"

#include <cctype>
#include <optional>

#include "forms/support/cp1252.h"

namespace crvn::forms::basic {

namespace {

constexpr char kConst[] = "const ";
constexpr size_t kConstLength = sizeof kConst - 1;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
// A character of a value: anything printable but a blank or an apostrophe.
bool is_value_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u != 0x7F && c != '\'';
}

struct Definition {
  std::string name;
  std::string value;
  bool has_value;
};

// The definition the line holds, if any.
std::optional<Definition> definition_in(const std::string& line) {
  size_t at = line.find(kConst);
  while (at != std::string::npos && at > 0 && !is_blank(line[at - 1])) at = line.find(kConst, at + 1);
  if (at == std::string::npos) return std::nullopt;
  if (line.find('\'') < at) return std::nullopt;  // inside a comment
  size_t p = at + kConstLength;
  if (p >= line.size()) return std::nullopt;
  Definition d;
  const size_t name_start = p;
  while (p < line.size() && is_letter(line[p])) ++p;
  d.name = line.substr(name_start, p - name_start);
  const size_t equals = line.find('=', p);
  p = equals == std::string::npos ? line.size() - 1 : equals;
  while (p < line.size() && (line[p] == '=' || is_blank(line[p]))) ++p;
  d.has_value = p < line.size();
  const size_t value_start = p;
  while (p < line.size() && is_value_char(line[p])) ++p;
  d.value = line.substr(value_start, p - value_start);
  return d;
}

// Replaces every whole-word use of name in line by value. False, with the
// line left part-way, once the line would pass limit bytes.
bool replace_word(std::string& line, const std::string& name, const std::string& value, size_t limit) {
  if (name.empty()) return true;
  size_t at = line.find(name);
  while (at != std::string::npos) {
    if (line.size() - name.size() + value.size() > limit) return false;
    const size_t end = at + name.size();
    const bool whole = (at == 0 || !is_word_char(line[at - 1])) && (end == line.size() || !is_word_char(line[end]));
    if (whole) {
      line.replace(at, name.size(), value);
      at = line.find(name, at + value.size());  // the value itself is not searched again
    } else {
      at = line.find(name, at + 1);
    }
  }
  return true;
}

}  // namespace

PreprocessResult PreprocessConstants(std::vector<std::string> lines) {
  PreprocessResult r;
  for (size_t i = 0; i < lines.size();) {
    const std::optional<Definition> d = definition_in(lines[i]);
    if (!d) {
      ++i;
      continue;
    }
    if (!d->has_value) {
      r.ok = false;
      r.bad_line = lines[i];
      return r;
    }
    lines.erase(lines.begin() + long(i));
    size_t total = 0;
    for (std::string& line : lines) {
      const size_t room = total < kMaxProcessedProgramBytes ? kMaxProcessedProgramBytes - total : 0;
      if (!replace_word(line, d->name, d->value, room)) {
        r.ok = false;
        r.too_large = true;
        return r;
      }
      total += line.size();
    }
    i = 0;  // a replacement may have made a definition above: scan again
  }
  r.lines = std::move(lines);
  return r;
}

std::string BuildProgramMessage(const std::vector<std::string>& lines) {
  std::string out = "\x03new\n";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    out += std::to_string(i + 1);
    out += ' ';
    out += Utf8ToCp1252(lines[i]);
    out += '\n';
  }
  out += '\n';
  return out;
}

}  // namespace crvn::forms::basic
