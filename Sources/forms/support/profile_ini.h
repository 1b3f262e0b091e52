// A profile-style INI file as the windows keep their settings and parameter
// files in: every read and write goes to the file itself, sections and keys
// are compared without regard to ASCII case, a write changes only the line
// of its key (or adds it at the end of its section, or adds the section at
// the end of the file) and keeps every other byte of the file, and the file
// is created only by the first write. Lines end in CR LF in what is written;
// a file with LF or CR line ends is read and its other lines kept as they
// are. Reads are bounded (a file larger than kMaxFileBytes reads as empty)
// and never wait: a name that is no regular file reads as empty and is
// never written.
// Encodings: ASCII, UTF-8 (a byte-order mark is kept) and 8-bit text are
// read as they are; UTF-16 LE or BE with a byte-order mark is read as UTF-8
// and written back in the encoding it came in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace crvn::forms {

struct ProfileText;

// One read of the file, for callers that look up many keys: the file is
// read once, its keys then looked up in memory.
class ProfileSnapshot {
 public:
  // kNotRegular: a folder, FIFO, socket or device, never opened or read.
  enum class State { kMissing, kUnreadable, kNotRegular, kTooLarge, kRead };
  State state() const { return state_; }
  // As ProfileIni's reads, on the text read (nothing when not kRead).
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, const std::string& def) const;

 private:
  friend class ProfileIni;
  State state_ = State::kMissing;
  std::shared_ptr<const ProfileText> text_;
};

class ProfileIni {
 public:
  static constexpr size_t kMaxFileBytes = 4 << 20;

  explicit ProfileIni(std::string path);
  const std::string& path() const { return path_; }

  // True when the file exists and can be read.
  bool Exists() const;
  // The whole file, read once.
  ProfileSnapshot Snapshot() const;
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // The value after the first '=' with blanks trimmed at both ends and one
  // pair of enclosing quotes (" or ') dropped, or def when the file, the
  // section or the key is missing.
  std::string ReadString(std::string_view section, std::string_view key, const std::string& def) const;
  // The keys of a section in file order (empty when missing).
  std::vector<std::string> ReadSection(std::string_view section) const;

  // Writes key=value into section. False when the file cannot be written
  // (the file keeps its old contents: written through a temporary file and
  // a rename).
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Several keys of one section in one file write, in this order (a new
  // section or new keys are added in the order given).
  bool WriteStrings(std::string_view section, const std::vector<std::pair<std::string, std::string>>& values);
  // Removes one key; true when the file was written (or had no such key).
  bool DeleteKey(std::string_view section, std::string_view key);

 private:
  std::string path_;
};

}  // namespace crvn::forms
