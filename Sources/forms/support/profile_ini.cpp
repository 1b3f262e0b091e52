// The profile-style settings file: each call reads the file, finds its
// section and key line by line, and a write edits only the bytes it must in
// the file's text before putting the whole text back through a temporary
// file and a rename, so the file is never half written and every line the
// call did not touch stays byte for byte.
#include "forms/support/profile_ini.h"

#include <functional>

#include "forms/support/cp1252.h"
#include "platform/file_read.h"
#include "platform/file_replace.h"

namespace crvn::forms {

namespace {

using FileState = ProfileSnapshot::State;

// How the file's bytes hold its text: as they are (ASCII, UTF-8 with or
// without a byte-order mark, or 8-bit text), or UTF-16 with a byte-order
// mark, which is read as UTF-8 and written back as it came.
enum class Encoding { kBytes, kUtf16Le, kUtf16Be };

struct FileText {
  FileState state = FileState::kMissing;
  std::string text;  // decoded
  Encoding encoding = Encoding::kBytes;
};

std::string SwapPairs(std::string bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

FileText Decoded(std::string raw) {
  FileText f;
  f.state = FileState::kRead;
  if (raw.size() >= 2 && raw[0] == '\xFF' && raw[1] == '\xFE') {
    f.encoding = Encoding::kUtf16Le;
    f.text = Utf16LeToUtf8(std::string_view(raw).substr(2));
  } else if (raw.size() >= 2 && raw[0] == '\xFE' && raw[1] == '\xFF') {
    f.encoding = Encoding::kUtf16Be;
    f.text = Utf16BeToUtf8(std::string_view(raw).substr(2));
  } else {
    f.text = std::move(raw);
  }
  return f;
}

std::string Encoded(Encoding encoding, const std::string& text) {
  switch (encoding) {
    case Encoding::kUtf16Le: return "\xFF\xFE" + Utf8ToUtf16Le(text);
    case Encoding::kUtf16Be: return "\xFE\xFF" + SwapPairs(Utf8ToUtf16Le(text));
    case Encoding::kBytes: break;
  }
  return text;
}

// The whole file in one read, decoded. Only a regular file is read, and
// without blocking (platform/file_read.h).
FileText ReadWhole(const std::string& path) {
  FileText f;
  std::string raw;
  switch (platform::ReadRegularFile(path, ProfileIni::kMaxFileBytes, &raw)) {
    case platform::FileReadState::kRead: return Decoded(std::move(raw));
    case platform::FileReadState::kMissing: f.state = FileState::kMissing; break;
    case platform::FileReadState::kNotRegular: f.state = FileState::kNotRegular; break;
    case platform::FileReadState::kTooLarge: f.state = FileState::kTooLarge; break;
    case platform::FileReadState::kUnreadable: f.state = FileState::kUnreadable; break;
  }
  return f;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The file's text cut into lines. A line ends at CR LF, LF or CR; its line
// end is kept apart so an edit never changes the line ends of other lines.
class Document {
 public:
  struct Line {
    size_t begin = 0;  // first byte of the line's content
    size_t end = 0;    // end of the content, before the line end
    size_t next = 0;   // first byte after the line end
    enum class Kind { kOther, kSection, kKey } kind = Kind::kOther;
    std::string_view name;   // section name or key, trimmed
    size_t value_begin = 0;  // key lines: after '=' and the blanks after it
  };
  // Lines [header, end) of a section; found is false when it is missing.
  struct Range {
    bool found = false;
    size_t header = 0;
    size_t end = 0;
  };

  explicit Document(std::string text) : text_(std::move(text)) { Parse(); }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  const std::string& text() const { return text_; }

  // The first section of that name: later ones of the same name are not
  // read, as they would not be by other programs using the file.
  Range FindSection(std::string_view section) const {
    section = Trim(section);
    Range r;
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (!r.found) {
        if (lines_[i].kind == Line::Kind::kSection && SameName(lines_[i].name, section)) {
          r.found = true;
          r.header = i;
          r.end = lines_.size();
        }
      } else if (lines_[i].kind == Line::Kind::kSection) {
        r.end = i;
        break;
      }
    }
    return r;
  }

  const Line* FindKey(const Range& r, std::string_view key) const {
    if (!r.found) return nullptr;
    key = Trim(key);
    for (size_t i = r.header + 1; i < r.end; ++i) {
      if (lines_[i].kind == Line::Kind::kKey && SameName(lines_[i].name, key)) return &lines_[i];
    }
    return nullptr;
  }

  // The value as the platform's profile reader gives it: blanks trimmed,
  // then one pair of enclosing quotes (double or single) dropped, so
  // PRM_14="313" from another tool reads 313.
  std::string ValueOf(const Line& line) const {
    std::string_view v = Trim(std::string_view(text_).substr(line.value_begin, line.end - line.value_begin));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    return std::string(v);
  }

  std::vector<std::string> Keys(const Range& r) const {
    std::vector<std::string> out;
    if (!r.found) return out;
    for (size_t i = r.header + 1; i < r.end; ++i) {
      if (lines_[i].kind != Line::Kind::kKey) continue;
      bool seen = false;
      for (const std::string& k : out) seen = seen || SameName(k, lines_[i].name);
      if (!seen) out.emplace_back(lines_[i].name);
    }
    return out;
  }

  // Replaces the value of the key's line, or adds the line after the last
  // non-blank line of the section, or adds the section at the end.
  void Set(std::string_view section, std::string_view key, std::string_view value) {
    const Range r = FindSection(section);
    if (const Line* line = FindKey(r, key)) {
      text_.replace(line->value_begin, line->end - line->value_begin, value);
    } else if (r.found) {
      size_t last = r.header;
      for (size_t i = r.header + 1; i < r.end; ++i) {
        if (!Trim(Content(lines_[i])).empty()) last = i;
      }
      size_t at = lines_[last].next;
      if (lines_[last].next == lines_[last].end) {  // last line of a file without a final line end
        text_.insert(at, "\r\n");
        at += 2;
      }
      text_.insert(at, std::string(key) + "=" + std::string(value) + "\r\n");
    } else {
      if (!lines_.empty()) {
        const Line& tail = lines_.back();
        if (tail.next == tail.end) text_ += "\r\n";
        if (!Trim(Content(tail)).empty()) text_ += "\r\n";  // one blank line between sections
      }
      text_ += "[" + std::string(section) + "]\r\n" + std::string(key) + "=" + std::string(value) + "\r\n";
    }
    Parse();
  }

  // Removes the key's line with its line end; false when there is none.
  bool Erase(std::string_view section, std::string_view key) {
    const Line* line = FindKey(FindSection(section), key);
    if (!line) return false;
    text_.erase(line->begin, line->next - line->begin);
    Parse();
    return true;
  }

 private:
  std::string_view Content(const Line& l) const { return std::string_view(text_).substr(l.begin, l.end - l.begin); }

  void Parse() {
    lines_.clear();
    size_t pos = 0;
    // A byte-order mark an editor may have put first is not part of the line.
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos < text_.size()) {
      Line l;
      l.begin = pos;
      const size_t brk = text_.find_first_of("\r\n", pos);
      l.end = brk == std::string::npos ? text_.size() : brk;
      l.next = l.end;
      if (l.next < text_.size()) l.next += (text_[l.next] == '\r' && l.next + 1 < text_.size() && text_[l.next + 1] == '\n') ? 2 : 1;
      Classify(&l);
      lines_.push_back(l);
      pos = l.next;
    }
  }

  void Classify(Line* l) const {
    const std::string_view content = Content(*l);
    const std::string_view t = Trim(content);
    if (t.empty() || t.front() == ';') return;
    if (t.front() == '[') {
      const size_t close = t.find(']');
      if (close == std::string_view::npos) return;
      l->kind = Line::Kind::kSection;
      l->name = Trim(t.substr(1, close - 1));
      return;
    }
    const size_t eq = content.find('=');
    if (eq == std::string_view::npos) return;
    const std::string_view key = Trim(content.substr(0, eq));
    if (key.empty()) return;
    l->kind = Line::Kind::kKey;
    l->name = key;
    size_t v = l->begin + eq + 1;
    while (v < l->end && IsBlank(text_[v])) ++v;
    l->value_begin = v;
  }

  std::string text_;
  std::vector<Line> lines_;
};

// Names a write may put into the file without breaking its lines.
bool WritableSection(std::string_view s) {
  return !Trim(s).empty() && s.find_first_of("]\r\n") == std::string_view::npos;
}

bool WritableKey(std::string_view k) {
  const std::string_view t = Trim(k);
  return !t.empty() && t.front() != ';' && t.front() != '[' && k.find_first_of("=\r\n") == std::string_view::npos;
}

// A value stays on its line: line breaks become blanks.
std::string OneLine(std::string_view value) {
  std::string out(value);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

// Reads the file, lets edit change it (edit returns whether it changed
// anything) and writes it back. A file that exists but cannot be read whole
// is never written over.
bool EditFile(const std::string& path, const std::function<bool(Document&)>& edit) {
  FileText f = ReadWhole(path);
  if (f.state != FileState::kRead && f.state != FileState::kMissing) return false;
  Document doc(std::move(f.text));
  if (!edit(doc)) return true;
  const std::string bytes = Encoded(f.encoding, doc.text());
  // UTF-16 holds only what UTF-8 can say: a name or value that is no UTF-8
  // would be stored as U+FFFD, under a name nobody asked for, so the write
  // is refused instead.
  if (f.encoding != Encoding::kBytes && Decoded(bytes).text != doc.text()) return false;
  if (bytes.size() > ProfileIni::kMaxFileBytes) return false;
  return platform::ReplaceFileContents(path, bytes);
}

}  // namespace

struct ProfileText {
  explicit ProfileText(std::string text) : doc(std::move(text)) {}
  Document doc;
};

bool ProfileSnapshot::SectionExists(std::string_view section) const {
  return text_ && text_->doc.FindSection(section).found;
}

bool ProfileSnapshot::ValueExists(std::string_view section, std::string_view key) const {
  return text_ && text_->doc.FindKey(text_->doc.FindSection(section), key) != nullptr;
}

std::string ProfileSnapshot::ReadString(std::string_view section, std::string_view key,
                                        const std::string& def) const {
  if (!text_) return def;
  const auto* line = text_->doc.FindKey(text_->doc.FindSection(section), key);
  return line ? text_->doc.ValueOf(*line) : def;
}

ProfileSnapshot ProfileIni::Snapshot() const {
  FileText f = ReadWhole(path_);
  ProfileSnapshot s;
  s.state_ = f.state;
  if (f.state == FileState::kRead) s.text_ = std::make_shared<const ProfileText>(std::move(f.text));
  return s;
}

ProfileIni::ProfileIni(std::string path) : path_(std::move(path)) {}

bool ProfileIni::Exists() const {
  const FileState s = ReadWhole(path_).state;
  return s == FileState::kRead || s == FileState::kTooLarge;
}

bool ProfileIni::SectionExists(std::string_view section) const { return Snapshot().SectionExists(section); }

bool ProfileIni::ValueExists(std::string_view section, std::string_view key) const {
  return Snapshot().ValueExists(section, key);
}

std::string ProfileIni::ReadString(std::string_view section, std::string_view key, const std::string& def) const {
  return Snapshot().ReadString(section, key, def);
}

std::vector<std::string> ProfileIni::ReadSection(std::string_view section) const {
  const Document doc(ReadWhole(path_).text);
  return doc.Keys(doc.FindSection(section));
}

bool ProfileIni::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  return WriteStrings(section, {{std::string(key), std::string(value)}});
}

bool ProfileIni::WriteStrings(std::string_view section,
                              const std::vector<std::pair<std::string, std::string>>& values) {
  if (!WritableSection(section)) return false;
  for (const auto& kv : values) {
    if (!WritableKey(kv.first)) return false;
  }
  return EditFile(path_, [&](Document& doc) {
    for (const auto& kv : values) doc.Set(Trim(section), Trim(kv.first), OneLine(kv.second));
    return !values.empty();
  });
}

bool ProfileIni::DeleteKey(std::string_view section, std::string_view key) {
  return EditFile(path_, [&](Document& doc) { return doc.Erase(section, key); });
}

}  // namespace crvn::forms
