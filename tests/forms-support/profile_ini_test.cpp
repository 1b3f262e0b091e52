// The profile-style settings file, checked on the bytes of the file: a
// write changes the bytes of its own line and nothing else, names match
// without regard to case, reads never create the file, and a file that
// cannot be read whole is never written over.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>

#include "forms/support/cp1252.h"
#include "forms/support/profile_ini.h"
#include "temp_dir.h"

namespace crvn::forms {
namespace {

// Each test gets a fresh temporary directory. Put writes raw bytes and Bytes reads them all back,
// so every expectation compares exact file contents, line ends and NULs included.
class ProfileIniTest : public ::testing::Test {
 protected:
  crvn::testing::TempDir dir_;
  // Declared after dir_ and initialized from it, so this member order must be kept.
  std::string path_ = dir_.file("CRVN2.INI");

  // Binary mode keeps CR, LF and NUL bytes exactly as given. The temporary stream closes at the
  // end of the statement, before any ProfileIni opens the file.
  void Put(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  std::string Bytes() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool FileThere() const { return std::filesystem::exists(path_); }
};

// A literal with its NUL bytes.
template <size_t N>
std::string Raw(const char (&s)[N]) {
  // N - 1 drops only the literal's terminator, so embedded NULs such as the one in "b=\x01\xFF\0x"
  // stay in the string. Building from a const char* would stop at the first NUL.
  return std::string(s, N - 1);
}

// The base file has a comment before any section, a value with spaces around it and trailing
// blanks, a commented-out key, and a blank line before the next section.
const char kSettings[] =
    "; Reglages de coupe\r\n"
    "[PLASMA]\r\n"
    "LastUsed=3 - Acier 6mm\r\n"
    "Hauteur = 3,5   \r\n"
    "; Vitesse=99\r\n"
    "\r\n"
    "[Oxy]\r\n"
    "Hauteur=7\r\n";

TEST_F(ProfileIniTest, WritesChangeOnlyTheBytesOfTheirLine) {
  using Edit = std::function<bool(ProfileIni&)>;
  struct Row {
    const char* name;
    std::string before;
    Edit edit;
    std::string after;
  };
  // Notable rows: repeated names in WriteStrings match without case, so "Z" overwrites "z" in
  // place and the first spelling stays. Each CR or LF in a value becomes a space, so
  // "two\r\nlines\n[B]" is stored as "two  lines [B]". An added line always ends in CR LF, even in
  // an LF-only file.
  const Row rows[] = {
      {"value replaced, key matched without case, spelling and spacing kept", kSettings,
       [](ProfileIni& i) { return i.WriteString("plasma", "HAUTEUR", "4,0"); },
       "; Reglages de coupe\r\n[PLASMA]\r\nLastUsed=3 - Acier 6mm\r\nHauteur = 4,0\r\n; Vitesse=99\r\n\r\n"
       "[Oxy]\r\nHauteur=7\r\n"},
      {"new key after the last non-blank line of its section, not the commented one", kSettings,
       [](ProfileIni& i) { return i.WriteString("Plasma", "Vitesse", "12"); },
       "; Reglages de coupe\r\n[PLASMA]\r\nLastUsed=3 - Acier 6mm\r\nHauteur = 3,5   \r\n; Vitesse=99\r\n"
       "Vitesse=12\r\n\r\n[Oxy]\r\nHauteur=7\r\n"},
      {"new section at the end after a blank line", kSettings,
       [](ProfileIni& i) { return i.WriteString("Debug", "Verbose", "1"); },
       std::string(kSettings) + "\r\n[Debug]\r\nVerbose=1\r\n"},
      {"several keys of a new section in the order given", "[A]\r\nx=1\r\n",
       [](ProfileIni& i) { return i.WriteStrings("B", {{"z", "1"}, {"y", "2"}, {"Z", "3"}}); },
       "[A]\r\nx=1\r\n\r\n[B]\r\nz=3\r\ny=2\r\n"},
      {"LF-only file keeps its line ends, the added line has CR LF", "[A]\nx=1\ny=2\n[B]\nq=0\n",
       [](ProfileIni& i) { return i.WriteString("a", "y", "5") && i.WriteString("a", "w", "6"); },
       "[A]\nx=1\ny=5\nw=6\r\n[B]\nq=0\n"},
      {"CR-only file", "[A]\rx=1\r",
       [](ProfileIni& i) { return i.WriteString("A", "x", "2"); }, "[A]\rx=2\r"},
      {"last line without a line end", "[A]\r\nx=1",
       [](ProfileIni& i) { return i.WriteString("A", "y", "2"); }, "[A]\r\nx=1\r\ny=2\r\n"},
      {"only the first of two sections of one name is used", "[A]\r\nx=1\r\n[a]\r\nx=9\r\ny=9\r\n",
       [](ProfileIni& i) { return i.WriteString("A", "y", "2") && i.WriteString("A", "x", "3"); },
       "[A]\r\nx=3\r\ny=2\r\n[a]\r\nx=9\r\ny=9\r\n"},
      {"a value keeps to its line", "[A]\r\n",
       [](ProfileIni& i) { return i.WriteString("A", "n", "two\r\nlines\n[B]"); }, "[A]\r\nn=two  lines [B]\r\n"},
      {"key removed with its line end", kSettings,
       [](ProfileIni& i) { return i.DeleteKey("PLASMA", "lastused") && i.DeleteKey("PLASMA", "absent"); },
       "; Reglages de coupe\r\n[PLASMA]\r\nHauteur = 3,5   \r\n; Vitesse=99\r\n\r\n[Oxy]\r\nHauteur=7\r\n"},
      {"binary bytes and a byte-order mark around are kept",
       Raw("\xEF\xBB\xBF[A]\r\nb=\x01\xFF\0x\r\n"),
       [](ProfileIni& i) { return i.WriteString("A", "c", "\xE9t\xE9"); },
       Raw("\xEF\xBB\xBF[A]\r\nb=\x01\xFF\0x\r\nc=\xE9t\xE9\r\n")},
  };
  for (const Row& r : rows) {
    // Put overwrites the file and a new ProfileIni is built for each row, so nothing carries over
    // between rows.
    Put(r.before);
    ProfileIni ini(path_);
    // The && in the two-step edits skips the second write when the first fails, so true means
    // every step succeeded.
    EXPECT_TRUE(r.edit(ini)) << r.name;
    EXPECT_EQ(Bytes(), r.after) << r.name;
  }
}

TEST_F(ProfileIniTest, ReadsFindSectionsAndKeysWithoutCase) {
  // The file starts with a byte-order mark and a key before any section. After kSettings come a
  // second [Oxy] and an empty-named "=nokey" line in [Vide].
  Put(std::string("\xEF\xBB\xBF") + "orphan=1\r\n" + kSettings + "[Oxy]\r\nExtra=1\r\n[Vide]\r\n=nokey\r\n");
  ProfileIni ini(path_);
  EXPECT_TRUE(ini.Exists());
  EXPECT_EQ(ini.ReadString("plasma", "hauteur", "d"), "3,5");
  EXPECT_EQ(ini.ReadString("PLASMA", "LastUsed", "d"), "3 - Acier 6mm");
  EXPECT_EQ(ini.ReadString("PLASMA", "Vitesse", "d"), "d");  // commented out
  EXPECT_EQ(ini.ReadString("PLASMA", "orphan", "d"), "d");   // before any section
  EXPECT_EQ(ini.ReadString("Oxy", "Extra", "d"), "d");       // in a second [Oxy]
  EXPECT_EQ(ini.ReadString("Absent", "x", "d"), "d");
  // Key names come back in file order with their own spelling, and the commented-out Vitesse is
  // not among them.
  EXPECT_EQ(ini.ReadSection("plasma"), (std::vector<std::string>{"LastUsed", "Hauteur"}));
  // "=nokey" gives no key name, so [Vide] has no keys, yet it still counts as an existing section.
  EXPECT_TRUE(ini.ReadSection("Vide").empty());
  EXPECT_TRUE(ini.SectionExists("vide"));
  EXPECT_FALSE(ini.SectionExists("Debug"));
  EXPECT_TRUE(ini.ValueExists("oxy", "HAUTEUR"));
  EXPECT_FALSE(ini.ValueExists("Oxy", "Vitesse"));
}

TEST_F(ProfileIniTest, OnePairOfEnclosingQuotesIsDroppedAsOtherToolsWriteThem) {
  Put("[P]\r\n"
      "a=\"313\"\r\n"
      "b = '313' \r\n"
      "c=\" 3 \"\r\n"
      "d=\"\"\r\n"
      "e=\"\r\n"
      "f=\"313'\r\n"
      "g=\"a\"b\"\r\n"
      "h=x\"313\"\r\n");
  // One matching pair of either quote kind is dropped after the surrounding blanks are trimmed, as
  // with b. Blanks inside the quotes stay, as with c. Mismatched quotes, as with f, or a quote at
  // one end only, as with h, leave the value whole. With g, only the outer pair goes.
  const std::pair<const char*, const char*> cases[] = {
      {"a", "313"}, {"b", "313"}, {"c", " 3 "}, {"d", ""},
      {"e", "\""},  // a lone quote encloses nothing
      {"f", "\"313'"}, {"g", "a\"b"}, {"h", "x\"313\""},
  };
  ProfileIni ini(path_);
  for (const auto& [key, value] : cases) EXPECT_EQ(ini.ReadString("P", key, "?"), value) << key;
}

TEST_F(ProfileIniTest, FileIsCreatedOnlyByTheFirstWrite) {
  ProfileIni ini(path_);
  EXPECT_FALSE(ini.Exists());
  EXPECT_EQ(ini.ReadString("PLASMA", "LastUsed", "none"), "none");
  EXPECT_FALSE(ini.SectionExists("PLASMA"));
  EXPECT_TRUE(ini.ReadSection("PLASMA").empty());
  // Deleting from a missing file, or writing an empty list, reports success yet creates nothing.
  EXPECT_TRUE(ini.DeleteKey("PLASMA", "LastUsed"));
  EXPECT_TRUE(ini.WriteStrings("PLASMA", {}));
  EXPECT_FALSE(FileThere());

  ASSERT_TRUE(ini.WriteString("PLASMA", "LastUsed", "2 - Inox"));
  // The first write creates a file holding just its section and key, each line ending in CR LF.
  EXPECT_EQ(Bytes(), "[PLASMA]\r\nLastUsed=2 - Inox\r\n");
  EXPECT_EQ(ini.ReadString("plasma", "lastused", ""), "2 - Inox");
  // Nothing is left beside the file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

TEST_F(ProfileIniTest, WriteKeepsModeAndLink) {
  Put("[A]\r\nx=1\r\n");
  ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
  const std::string link = dir_.file("link.ini");
  ASSERT_EQ(::symlink(path_.c_str(), link.c_str()), 0);
  // The write goes through the link to its target.
  ASSERT_TRUE(ProfileIni(link).WriteString("A", "x", "2"));
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  // The link is still a link, so the write did not put a regular file in its place.
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // The 07777 mask drops the file-type bits and compares only the permission and special bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Bytes(), "[A]\r\nx=2\r\n");
}

TEST_F(ProfileIniTest, AUtf16FileIsReadAndWrittenBackInItsEncoding) {
  auto be = [](std::string le) {
    // Swapping each byte pair turns UTF-16 LE into BE. A lone last byte would be left as it is.
    for (size_t i = 0; i + 1 < le.size(); i += 2) std::swap(le[i], le[i + 1]);
    return le;
  };
  const std::string text = "[Réglages]\r\nx=1\r\n";
  const std::pair<std::string, std::string> boms[] = {{"\xFF\xFE", Utf8ToUtf16Le(text)},
                                                       {"\xFE\xFF", be(Utf8ToUtf16Le(text))}};
  for (const auto& [bom, body] : boms) {
    Put(bom + body);
    ProfileIni ini(path_);
    // Names given in UTF-8 match the text decoded from either byte order.
    EXPECT_EQ(ini.ReadString("Réglages", "x", "d"), "1");
    ASSERT_TRUE(ini.WriteString("Réglages", "y", "2"));
    const std::string after = Utf8ToUtf16Le("[Réglages]\r\nx=1\r\ny=2\r\n");
    // The mark is kept and the added line is written in the file's own byte order.
    EXPECT_EQ(Bytes(), bom + (bom == "\xFF\xFE" ? after : be(after)));
    // Bytes that are no UTF-8 have no UTF-16 form: such a name or value
    // would come back as U+FFFD, so the write is refused and the file kept.
    for (const auto& [section, key, value] : {std::tuple{"A\xFF", "k", "v"}, std::tuple{"A", "k\xC3", "v"},
                                              std::tuple{"A", "k", "v\xE9"}}) {
      // The section has an invalid lead byte, the key ends in a cut sequence, and the value holds
      // a Latin-1 byte.
      EXPECT_FALSE(ini.WriteString(section, key, value)) << section << key << value;
    }
    // The three refused writes leave the file byte for byte as the accepted write left it.
    EXPECT_EQ(Bytes(), bom + (bom == "\xFF\xFE" ? after : be(after)));
  }
}

TEST_F(ProfileIniTest, WhatCannotBeReadOrWrittenSafelyIsRefused) {
  // A file over the bound reads as empty and is never overwritten.
  Put("[A]\r\nx=1\r\n");
  // truncate extends the file with zero bytes to one past the bound.
  ASSERT_EQ(::truncate(path_.c_str(), ProfileIni::kMaxFileBytes + 1), 0);
  ProfileIni big(path_);
  EXPECT_TRUE(big.Exists());
  EXPECT_EQ(big.ReadString("A", "x", "d"), "d");
  EXPECT_FALSE(big.WriteString("A", "x", "2"));
  EXPECT_FALSE(big.DeleteKey("A", "x"));
  // An unchanged size shows that neither refused call rewrote the file.
  EXPECT_EQ(std::filesystem::file_size(path_), ProfileIni::kMaxFileBytes + 1);

  // Exactly at the bound it still reads.
  ASSERT_EQ(::truncate(path_.c_str(), ProfileIni::kMaxFileBytes), 0);
  // The same object now reads the shrunk file, so its contents are read again on each call rather
  // than kept from construction.
  EXPECT_EQ(big.ReadString("A", "x", "d"), "1");

  // A folder in place of the file, a folder that does not exist.
  const std::string folder = dir_.file("folder.ini");
  std::filesystem::create_directory(folder);
  EXPECT_FALSE(ProfileIni(folder).Exists());
  EXPECT_FALSE(ProfileIni(folder).WriteString("A", "x", "1"));
  // A missing parent folder is not created, and the write fails.
  EXPECT_FALSE(ProfileIni(dir_.file("none/x.ini")).WriteString("A", "x", "1"));

  // A FIFO nobody writes and a device: refused at once, never opened for
  // writing or replaced.
  const std::string fifo = dir_.file("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {fifo, std::string("/dev/null")}) {
    ProfileIni odd(name);
    // Both the FIFO and the device are reported as not regular, before any read could wait on the
    // FIFO.
    EXPECT_EQ(odd.Snapshot().state(), ProfileSnapshot::State::kNotRegular) << name;
    EXPECT_EQ(odd.ReadString("A", "x", "d"), "d") << name;
    EXPECT_FALSE(odd.WriteString("A", "x", "1")) << name;
  }
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  // After the refused write, the FIFO is still a FIFO and was not replaced by a regular file.
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // A file without any write bit keeps its bytes.
  Put("[A]\r\nx=1\r\n");
  ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
  EXPECT_FALSE(ProfileIni(path_).WriteString("A", "x", "2"));
  EXPECT_EQ(Bytes(), "[A]\r\nx=1\r\n");
  // The write bit is restored so that the following Put can open the file again.
  ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);

  // Names that would break the file's lines.
  Put("[A]\r\nx=1\r\n");
  ProfileIni ini(path_);
  // Keys are refused when empty or blank, or when they contain '=' or a line break, start with
  // ';', or look like a section header.
  for (const char* key : {"", "  ", "a=b", "a\nb", ";c", "[B]"}) EXPECT_FALSE(ini.WriteString("A", key, "1")) << key;
  // Sections are refused when empty, or when they contain ']' or line ends. After every refusal
  // the file is unchanged.
  for (const char* section : {"", "A]x", "A\r\n"}) EXPECT_FALSE(ini.WriteString(section, "k", "1")) << section;
  EXPECT_EQ(Bytes(), "[A]\r\nx=1\r\n");
}

}  // namespace
}  // namespace crvn::forms
