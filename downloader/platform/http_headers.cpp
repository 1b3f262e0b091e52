// Header text parsing for the HTTP transport.
#include "platform/http_headers.h"

#include <cctype>

namespace dl::platform {

namespace {

std::string trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                         text[end - 1] == '\n'))
    --end;
  return text.substr(begin, end - begin);
}

bool is_token_char(unsigned char c) {
  if (std::isalnum(c)) return true;
  static const char kExtra[] = "!#$%&'*+-.^_`|~";
  for (const char* p = kExtra; *p; ++p)
    if (*p == static_cast<char>(c)) return true;
  return false;
}

bool is_token(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (!is_token_char(c)) return false;
  return true;
}

bool has_control_char(const std::string& text) {
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
  return false;
}

}  // namespace

bool parse_decimal_u64(const std::string& text, uint64_t* out) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t value = 0;
  for (unsigned char c : text) {
    if (!std::isdigit(c)) return false;
    uint64_t digit = c - '0';
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *out = value;
  return true;
}

bool parse_status_line(const std::string& line, uint32_t* code) {
  // "HTTP/" digit "." digit SP 3DIGIT [SP reason]; "HTTP/2 NNN" also reads.
  if (line.compare(0, 5, "HTTP/") != 0) return false;
  size_t space = line.find(' ', 5);
  if (space == std::string::npos || space == 5) return false;
  if (line.size() < space + 4) return false;
  uint32_t value = 0;
  for (size_t i = space + 1; i < space + 4; ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (!std::isdigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  if (line.size() > space + 4) {
    unsigned char next = static_cast<unsigned char>(line[space + 4]);
    if (next != ' ' && next != '\r' && next != '\n') return false;
  }
  if (value < 100) return false;
  *code = value;
  return true;
}

void HttpHeaderBlock::clear() {
  fields_.clear();
  bytes_ = 0;
}

bool HttpHeaderBlock::add_line(const std::string& line) {
  if (bytes_ + line.size() > kMaxBytes) return false;
  bytes_ += line.size();
  if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
    if (!fields_.empty()) {
      std::string more = trim(line);
      if (!more.empty()) {
        // A length continued on the next line is no longer one number.
        if (equals_no_case(fields_.back().first, "Content-Length")) return false;
        if (!fields_.back().second.empty()) fields_.back().second += ' ';
        fields_.back().second += more;
      }
    }
    return true;
  }
  size_t colon = line.find(':');
  if (colon == std::string::npos) return true;
  std::string name = line.substr(0, colon);
  if (!is_token(name)) return true;
  std::string value = trim(line.substr(colon + 1));
  if (equals_no_case(name, "Content-Length")) return add_content_length(name, value);
  fields_.emplace_back(name, value);
  return true;
}

// Content-Length frames the body, so every copy must agree: a list of
// the same number ("42, 42") or the same header twice is that one number;
// numbers that differ make the answer malformed. So does a value that is
// not wholly decimal digits ("2097152x", "12abc", "-5", empty): the HTTP
// library would frame the body by its leading digits, or not at all, and
// the body's end would be a guess.
bool HttpHeaderBlock::add_content_length(const std::string& name, const std::string& value) {
  bool numbers = true;
  uint64_t number = 0;
  bool have_number = false;
  size_t pos = 0;
  while (numbers && pos <= value.size()) {
    size_t comma = value.find(',', pos);
    if (comma == std::string::npos) comma = value.size();
    uint64_t item = 0;
    numbers = parse_decimal_u64(trim(value.substr(pos, comma - pos)), &item);
    if (numbers && have_number && item != number) return false;
    number = item;
    have_number = numbers;
    pos = comma + 1;
  }
  if (!numbers) return false;
  const std::string* earlier = find(name);
  if (earlier == nullptr) {
    fields_.emplace_back(name, std::to_string(number));
    return true;
  }
  // An earlier copy was stored as one number.
  uint64_t before = 0;
  return parse_decimal_u64(*earlier, &before) && before == number;
}

const std::string* HttpHeaderBlock::find(const std::string& name) const {
  for (const auto& field : fields_)
    if (equals_no_case(field.first, name)) return &field.second;
  return nullptr;
}

bool parse_request_headers(const std::string& text,
                           std::vector<std::pair<std::string, std::string>>* fields) {
  std::vector<std::pair<std::string, std::string>> parsed;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      if (pos >= text.size()) break;  // the final line break
      return false;                  // a blank line inside would end the header block
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    std::string name = line.substr(0, colon);
    std::string value = trim(line.substr(colon + 1));
    if (!is_token(name) || has_control_char(value)) return false;
    parsed.emplace_back(name, value);
  }
  if (parsed.empty()) return false;
  if (fields) *fields = std::move(parsed);
  return true;
}

bool parse_content_range(const std::string& value, ContentRange* out) {
  std::string text = trim(value);
  if (text.size() < 6 || !equals_no_case(text.substr(0, 6), "bytes ")) return false;
  text = trim(text.substr(6));
  size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  std::string range = text.substr(0, slash);
  std::string complete = text.substr(slash + 1);
  ContentRange result;
  if (complete != "*") {
    if (!parse_decimal_u64(complete, &result.complete)) return false;
    result.has_complete = true;
  }
  if (range != "*") {
    size_t dash = range.find('-');
    if (dash == std::string::npos) return false;
    if (!parse_decimal_u64(range.substr(0, dash), &result.first) ||
        !parse_decimal_u64(range.substr(dash + 1), &result.last))
      return false;
    if (result.last < result.first) return false;
    if (result.has_complete && result.last >= result.complete) return false;
    result.has_range = true;
  } else if (!result.has_complete) {
    return false;  // "*/*" says nothing
  }
  *out = result;
  return true;
}

}  // namespace dl::platform
