// The text form of a string grid: writing a section as UTF-16 LE lines, and
// reading one back from a stream of sections or from a whole file in any of
// the encodings a file may come in. Both readers share the parsing of one
// line, so they agree on what a count, width or cell line is.
#include "forms/support/grid_text_stream.h"

#include <charconv>

#include "forms/support/cp1252.h"

namespace crvn::forms {

namespace {

constexpr char kCrStand = 9, kLfStand = 8, kNulStand = 1;

// A count or index: decimal digits only, within int.
bool ParseNumber(std::string_view s, int* out) {
  if (s.empty() || s.front() < '0' || s.front() > '9') return false;
  int v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  *out = v;
  return true;
}

// "<columns>,<rows>"
bool ParseCountLine(std::string_view line, int* columns, int* rows) {
  const size_t comma = line.find(',');
  if (comma == std::string_view::npos) return false;
  int c = 0, r = 0;
  if (!ParseNumber(line.substr(0, comma), &c) || !ParseNumber(line.substr(comma + 1), &r)) return false;
  *columns = c;
  *rows = r;
  return true;
}

std::string EscapeText(std::string_view text) {
  std::string out(text);
  if (text.find_first_of("\r\n") == std::string_view::npos) return out;
  for (char& c : out) {
    if (c == '\r') c = kCrStand;
    else if (c == '\n') c = kLfStand;
    else if (c == '\0') c = kNulStand;
  }
  return out;
}

std::string UnescapeText(std::string_view text) {
  std::string out(text);
  if (text.find(kLfStand) == std::string_view::npos) return out;
  for (char& c : out) {
    if (c == kCrStand) c = '\r';
    else if (c == kLfStand) c = '\n';
    else if (c == kNulStand) c = '\0';
  }
  return out;
}

// One line after the count line. A "cw" line belongs to the section even
// when its numbers are bad (it is then skipped); a line that does not start
// with two numbers each followed by ',' does not: false.
bool ReadBodyLine(std::string_view line, GridSection* out) {
  if (line.substr(0, 2) == "cw") {
    // The column stands from the fourth character to the comma.
    const std::string_view rest = line.size() > 3 ? line.substr(3) : std::string_view();
    const size_t comma = rest.find(',');
    GridSection::Width w{0, 0};
    if (comma != std::string_view::npos && ParseNumber(rest.substr(0, comma), &w.column) &&
        ParseNumber(rest.substr(comma + 1), &w.width)) {
      out->widths.push_back(w);
    }
    return true;
  }
  const size_t first = line.find(',');
  if (first == std::string_view::npos) return false;
  const size_t second = line.find(',', first + 1);
  if (second == std::string_view::npos) return false;
  GridSection::Cell cell{0, 0, {}};
  if (!ParseNumber(line.substr(0, first), &cell.column) ||
      !ParseNumber(line.substr(first + 1, second - first - 1), &cell.row)) {
    return false;
  }
  cell.text = UnescapeText(line.substr(second + 1));
  out->cells.push_back(std::move(cell));
  return true;
}

void AppendLine(std::string& out, const std::string& utf8) {
  out += Utf8ToUtf16Le(utf8);
  out.append("\r\0\n\0", 4);
}

// The line at byte pos of UTF-16 LE text: its content is [pos, *end) and
// the next line starts at *next. A line ends at CR LF, LF or CR.
void FindUtf16Line(std::string_view bytes, size_t pos, size_t* end, size_t* next) {
  auto unit_at = [&](size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) |
           (static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8);
  };
  size_t i = pos;
  while (i + 1 < bytes.size()) {
    const unsigned u = unit_at(i);
    if (u == '\n') {
      *end = i;
      *next = i + 2;
      return;
    }
    if (u == '\r') {
      *end = i;
      *next = (i + 3 < bytes.size() && unit_at(i + 2) == '\n') ? i + 4 : i + 2;
      return;
    }
    i += 2;
  }
  *end = *next = bytes.size();  // a last line without a line end, and a lone last byte with it
}

// The same over 8-bit (here UTF-8) text.
std::string_view NextByteLine(std::string_view text, size_t* pos) {
  const size_t start = *pos;
  const size_t brk = text.find_first_of("\r\n", start);
  if (brk == std::string_view::npos) {
    *pos = text.size();
    return text.substr(start);
  }
  *pos = brk + ((text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n') ? 2 : 1);
  return text.substr(start, brk - start);
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

std::string EncodeGridSectionUtf16Le(const GridSection& section) {
  std::string out;
  AppendLine(out, std::to_string(section.columns) + "," + std::to_string(section.rows));
  for (const GridSection::Width& w : section.widths) {
    AppendLine(out, "cw " + std::to_string(w.column) + "," + std::to_string(w.width));
  }
  for (const GridSection::Cell& c : section.cells) {
    if (c.text.empty()) continue;
    AppendLine(out, std::to_string(c.column) + "," + std::to_string(c.row) + "," + EscapeText(c.text));
  }
  return out;
}

std::string EncodeGridFileUtf16Le(const GridSection& section) {
  return std::string("\xFF\xFE", 2) + EncodeGridSectionUtf16Le(section);
}

bool DecodeGridSectionUtf16Le(std::string_view bytes, size_t* offset, GridSection* out) {
  size_t pos = *offset;
  if (pos >= bytes.size()) return false;
  size_t end = 0, next = 0;
  FindUtf16Line(bytes, pos, &end, &next);
  GridSection section;
  if (!ParseCountLine(Utf16LeToUtf8(bytes.substr(pos, end - pos)), &section.columns, &section.rows)) return false;
  pos = next;
  while (pos < bytes.size()) {
    FindUtf16Line(bytes, pos, &end, &next);
    if (!ReadBodyLine(Utf16LeToUtf8(bytes.substr(pos, end - pos)), &section)) break;
    pos = next;
  }
  *offset = pos;
  *out = std::move(section);
  return true;
}

GridSection DecodeGridFile(std::string_view bytes) {
  std::string text;
  if (StartsWith(bytes, "\xFF\xFE")) {
    text = Utf16LeToUtf8(bytes.substr(2));
  } else if (StartsWith(bytes, "\xFE\xFF")) {
    text = Utf16BeToUtf8(bytes.substr(2));
  } else if (StartsWith(bytes, "\xEF\xBB\xBF")) {
    // Through UTF-16 and back: invalid sequences become U+FFFD.
    text = Utf16LeToUtf8(Utf8ToUtf16Le(bytes.substr(3)));
  } else {
    text = Cp1252ToUtf8(bytes);
  }
  GridSection section;
  size_t pos = 0;
  if (text.empty()) return section;
  const std::string_view view(text);
  if (!ParseCountLine(NextByteLine(view, &pos), &section.columns, &section.rows)) {
    section.columns = section.rows = 0;
  }
  while (pos < view.size()) (void)ReadBodyLine(NextByteLine(view, &pos), &section);
  return section;
}

}  // namespace crvn::forms
