// The profile-style settings file: each call reads the file, finds its
// section and key line by line, and a write edits only the bytes it must in
// the file's text before putting the whole text back through a temporary
// file and a rename, so the file is never half written and every line the
// call did not touch stays byte for byte.
#include "forms/support/profile_ini.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace crvn::forms {

namespace {

enum class FileState { kMissing, kUnreadable, kTooLarge, kRead };

struct FileText {
  FileState state = FileState::kMissing;
  std::string text;
  mode_t mode = 0;
};

FileText ReadWhole(const std::string& path) {
  FileText f;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    f.state = (errno == ENOENT || errno == ENOTDIR) ? FileState::kMissing : FileState::kUnreadable;
    return f;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    f.state = FileState::kUnreadable;
    return f;
  }
  f.mode = st.st_mode & 07777;
  f.state = FileState::kRead;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      f.state = FileState::kUnreadable;
      break;
    }
    if (n == 0) break;
    f.text.append(buf, static_cast<size_t>(n));
    if (f.text.size() > ProfileIni::kMaxFileBytes) {
      f.state = FileState::kTooLarge;
      break;
    }
  }
  ::close(fd);
  if (f.state != FileState::kRead) f.text.clear();
  return f;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A symbolic link stays a link: the file it points at is the one replaced.
std::string ReplacedPath(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      std::string out(real);
      std::free(real);
      return out;
    }
  }
  return path;
}

// Puts text in place of the file at path: a new file beside it (mode
// `mode`, or the creation mode the umask gives when keep_mode is false),
// flushed, then renamed over it.
bool ReplaceFile(const std::string& path, const std::string& text, bool keep_mode, mode_t mode) {
  static std::atomic<unsigned> counter{0};
  const std::string target = ReplacedPath(path);
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    tmp = target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = WriteAll(fd, text);
  if (ok && keep_mode && ::fchmod(fd, mode) != 0) ok = false;
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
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

  std::string ValueOf(const Line& line) const {
    return std::string(Trim(std::string_view(text_).substr(line.value_begin, line.end - line.value_begin)));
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
  if (f.state == FileState::kUnreadable || f.state == FileState::kTooLarge) return false;
  Document doc(std::move(f.text));
  if (!edit(doc)) return true;
  if (doc.text().size() > ProfileIni::kMaxFileBytes) return false;
  return ReplaceFile(path, doc.text(), f.state == FileState::kRead, f.mode);
}

}  // namespace

ProfileIni::ProfileIni(std::string path) : path_(std::move(path)) {}

bool ProfileIni::Exists() const {
  const FileState s = ReadWhole(path_).state;
  return s == FileState::kRead || s == FileState::kTooLarge;
}

bool ProfileIni::SectionExists(std::string_view section) const {
  const Document doc(ReadWhole(path_).text);
  return doc.FindSection(section).found;
}

bool ProfileIni::ValueExists(std::string_view section, std::string_view key) const {
  const Document doc(ReadWhole(path_).text);
  return doc.FindKey(doc.FindSection(section), key) != nullptr;
}

std::string ProfileIni::ReadString(std::string_view section, std::string_view key, const std::string& def) const {
  const Document doc(ReadWhole(path_).text);
  const auto* line = doc.FindKey(doc.FindSection(section), key);
  return line ? doc.ValueOf(*line) : def;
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
