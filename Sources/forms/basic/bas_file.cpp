// Reading and writing *.bas files.
#include "forms/basic/bas_file.h"

#include <cstring>

#include "forms/support/cp1252.h"
#include "platform/file_read.h"
#include "platform/file_replace.h"

namespace crvn::forms::basic {

namespace {

// The message quotes the path and appends the system's text for err, as std::strerror gives it.
std::string open_error(const std::string& path, int err) {
  return "Cannot open file \"" + path + "\". " + std::strerror(err);
}
std::string create_error(const std::string& path, int err) {
  return "Cannot create file \"" + path + "\". " + std::strerror(err);
}

// Each tab becomes kEditorTabSize blanks wherever it stands, not up to the next tab stop: "a\tb"
// becomes "a    b". The next search starts just past the inserted blanks, so they are never
// scanned again.
std::string expand_tabs(std::string line) {
  for (size_t at = line.find('\t'); at != std::string::npos; at = line.find('\t', at + kEditorTabSize))
    line.replace(at, 1, std::string(kEditorTabSize, ' '));
  return line;
}

}  // namespace

// A CR, an LF or a CR LF pair each ends one line. A final line end adds no empty line, and empty
// input gives no lines: "a\r\n\r\nb" gives "a", "", "b".
std::vector<std::string> ParseBasText(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = bytes.size();
    lines.push_back(expand_tabs(Cp1252ToUtf8(bytes.substr(start, end - start))));
    // A CR followed by an LF is one line end, so the LF is skipped rather than read as an empty
    // line.
    if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

// Trailing blanks and tabs are cut before the CP1252 conversion, so a line of only blanks is
// written as an empty line.
std::string FormatBasText(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    const size_t keep = line.find_last_not_of(" \t");
    out += Utf8ToCp1252(keep == std::string::npos ? std::string_view() : std::string_view(line).substr(0, keep + 1));
    out += "\r\n";
  }
  return out;
}

// lines is assigned only after a successful read, so a failed load leaves the caller's lines as
// they were.
BasFileResult LoadBasFile(const std::string& path, std::vector<std::string>& lines) {
  BasFileResult r;
  std::string bytes;
  int err = 0;
  // Only a regular file, never waiting: a FIFO or a device is refused unopened.
  if (platform::ReadRegularFile(path, kMaxBasFileSize, &bytes, &err) != platform::FileReadState::kRead) {
    r.error = open_error(path, err);
    return r;
  }
  lines = ParseBasText(bytes);
  r.ok = true;
  return r;
}

BasFileResult SaveBasFile(const std::string& path, const std::vector<std::string>& lines) {
  BasFileResult r;
  int err = 0;
  // The whole text is formatted first and then written in one replace; err carries the reason into
  // the message.
  if (!platform::ReplaceFileContents(path, FormatBasText(lines), &err)) {
    r.error = create_error(path, err);
    return r;
  }
  r.ok = true;
  return r;
}

}  // namespace crvn::forms::basic
