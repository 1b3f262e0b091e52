// The INI reader and writer: look-up rules, typed conversions with their
// errors, odd file contents, and the write/save round trip.
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <optional>

#include "temp_dir.h"

namespace {

using crvn::platform::IniConversionError;
using crvn::platform::IniFile;

// Parses text into a fresh IniFile and returns it, so each case starts from an empty reader
// without touching the disk.
IniFile parsed(const std::string& text) {
  IniFile ini;
  ini.parse(text);
  return ini;
}

// Section and key look-up ignores case, and a repeated key keeps its first value (Verbose=2 wins
// over verbose=9). Blanks around values and CR are dropped. Lines without '=', or with an empty
// key, are skipped, and a header missing its ']' is ignored, so after=x stays in Debug.
TEST(IniFile, SectionsAndKeysIgnoreCaseAndFirstOccurrenceWins) {
  IniFile ini = parsed(
      "; comment\n"
      "top=1\n"
      "[Debug]\r\n"
      "  Verbose = 2  \r\n"
      "verbose=9\n"
      "no equals sign\n"
      "=orphan value\n"
      "[other]\n"
      "Verbose=7\n"
      "[DEBUG]\n"
      "Monitor=3\n"
      "[unclosed\n"
      "after=x");
  EXPECT_EQ(ini.read_string("debug", "VERBOSE", "-"), "2");
  EXPECT_EQ(ini.read_string("Debug", "Monitor", "-"), "3");  // the repeated section is one section
  EXPECT_EQ(ini.read_string("OTHER", "verbose", "-"), "7");
  // Keys above the first header are reached with an empty section name.
  EXPECT_EQ(ini.read_string("", "top", "-"), "1");
  EXPECT_EQ(ini.read_string("DEBUG", "after", "-"), "x");  // a broken header starts no section
  EXPECT_EQ(ini.read_string("Debug", "missing", "dflt"), "dflt");
  // The "=orphan value" line created no key with an empty name.
  EXPECT_FALSE(ini.has_key("Debug", ""));
  // Keys come back in file order with their first spelling, across both [Debug] blocks.
  EXPECT_EQ(ini.keys("debug"), (std::vector<std::string>{"Verbose", "Monitor", "after"}));
}

TEST(IniFile, OddContentIsReadWithoutHarm) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL byte inside the string; a plain literal would end at it.
  std::string text = "\xEF\xBB\xBF[A]\nk1=v1\nbin\0ary=\x01\x02\n"s;
  text += "long=" + std::string(IniFile::kMaxLineBytes * 2, 'z') + "\n";
  text += "k2=\"quoted\"\n[B]\nk=";  // no line end, empty value
  IniFile ini = parsed(text);
  EXPECT_EQ(ini.read_string("A", "k1", "-"), "v1");
  // Surrounding double quotes are stripped from the value.
  EXPECT_EQ(ini.read_string("A", "k2", "-"), "quoted");
  // An overlong line is cut rather than refused; only the upper bound is checked.
  EXPECT_LE(ini.read_string("A", "long", "").size(), IniFile::kMaxLineBytes);
  EXPECT_EQ(ini.read_string("B", "k", "-"), "");
  // An empty value falls back to the default instead of raising a conversion error.
  EXPECT_EQ(ini.read_integer("B", "k", 42), 42);  // empty takes the default
}

struct IntegerCase {
  const char* text;
  std::optional<int32_t> value;  // nullopt: conversion error
};

// Decimal must fit int32, so 2147483648 fails. Hex written with 0x or $ is kept as a 32-bit
// pattern, so 0xFFFFFFFF gives -1, but 0x100000000 and negative hex fail. Quotes are stripped, and
// fractions, trailing text, a lone sign or a lone prefix all fail.
TEST(IniFile, IntegerConversions) {
  const IntegerCase cases[] = {
      {"5", 5},
      {" -3 ", -3},
      {"+12", 12},
      {"0x10", 16},
      {"$ff", 255},
      {"0xFFFFFFFF", -1},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"\"7\"", 7},
      {"2147483648", std::nullopt},
      {"0x100000000", std::nullopt},
      {"-0x1", std::nullopt},
      {"abc", std::nullopt},
      {"1.5", std::nullopt},
      {"12abc", std::nullopt},
      {"-", std::nullopt},
      {"0x", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.text);
    IniFile ini = parsed(std::string("[S]\nK=") + c.text + "\n");
    if (c.value) {
      // Lower-case names check case-free look-up here too; the default 1234 would expose a miss.
      EXPECT_EQ(ini.read_integer("s", "k", 1234), *c.value);
    } else {
      // A try block rather than EXPECT_THROW lets the test check the section and key the error
      // carries, spelled as in the call.
      try {
        ini.read_integer("S", "K", 0);
        ADD_FAILURE() << "no conversion error";
      } catch (const IniConversionError& e) {
        EXPECT_EQ(e.section(), "S");
        EXPECT_EQ(e.key(), "K");
      }
    }
  }
}

struct FloatCase {
  const char* text;
  std::optional<double> value;
};

// Inf, nan and overflow raise IniConversionError like any other unparsable text.
TEST(IniFile, FloatConversions) {
  const FloatCase cases[] = {
      {"2.5", 2.5},  {"2,5", 2.5},           {"-1e3", -1000.0},     {"+.5", 0.5},
      {"3", 3.0},    {"inf", std::nullopt},  {"nan", std::nullopt}, {"1e999", std::nullopt},
      {"1.2.3", std::nullopt}, {"x", std::nullopt}, {"+", std::nullopt},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.text);
    IniFile ini = parsed(std::string("[S]\nF=") + c.text + "\n");
    if (c.value) {
      EXPECT_DOUBLE_EQ(ini.read_float("S", "F", 0.0), *c.value);
    } else {
      EXPECT_THROW(ini.read_float("S", "F", 0.0), IniConversionError);
    }
  }
  // A missing key returns the default without any error.
  EXPECT_DOUBLE_EQ(parsed("").read_float("S", "F", 2.0), 2.0);
}

TEST(IniFile, WriteSaveAndLoadRoundTrip) {
  crvn::testing::TempDir dir;
  IniFile ini;
  ini.write_string("Parametres CRVN2", "PRM_1", "10");
  ini.write_integer("Parametres CRVN2", "PRM_2", -20);
  ini.write_float("Other", "F", 0.25);
  // A write under other case replaces the value, while the file keeps the first spelling of both
  // section and key.
  ini.write_string("parametres crvn2", "prm_1", "11");      // replaces, keeps the first spelling
  // The newline becomes a space, so the value reads back as "two lines" and takes a single line in
  // the file.
  ini.write_string("Other", "Text", "two\nlines");         // stays one line
  ASSERT_TRUE(ini.save(dir.file("p.ini")));

  IniFile back;
  ASSERT_TRUE(back.load(dir.file("p.ini")));
  EXPECT_EQ(back.read_integer("Parametres CRVN2", "PRM_1", 0), 11);
  EXPECT_EQ(back.read_integer("Parametres CRVN2", "PRM_2", 0), -20);
  EXPECT_DOUBLE_EQ(back.read_float("Other", "F", 0), 0.25);
  EXPECT_EQ(back.read_string("Other", "Text", ""), "two lines");
  // Sections and keys come back in the order of their first write.
  EXPECT_EQ(back.sections(), (std::vector<std::string>{"Parametres CRVN2", "Other"}));
  EXPECT_EQ(back.keys("Parametres CRVN2"), (std::vector<std::string>{"PRM_1", "PRM_2"}));

  // Erasing ignores case, and a second erase of the same key reports false because it is gone.
  EXPECT_TRUE(back.erase_key("PARAMETRES CRVN2", "prm_1"));
  EXPECT_FALSE(back.erase_key("Parametres CRVN2", "PRM_1"));
  EXPECT_EQ(back.read_integer("Parametres CRVN2", "PRM_2", 0), -20);  // index rebuilt

  // A failed load leaves the reader empty, dropping everything loaded before.
  EXPECT_FALSE(back.load(dir.file("missing.ini")));
  EXPECT_TRUE(back.sections().empty());
  // Save reports false when the target folder does not exist.
  EXPECT_FALSE(ini.save(dir.file("no-such-folder/p.ini")));
}

// A name that leads to no regular file loads nothing, at once: a FIFO
// nobody writes (or a link to one) would hold an open for reading for good.
TEST(IniFile, LoadRefusesAnythingButARegularFileWithoutWaiting) {
  crvn::testing::TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo.ini").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(dir.file("fifo.ini").c_str(), dir.file("link.ini").c_str()), 0);
  // A FIFO, a link to it, /dev/zero and a directory must all be refused. Each ini already holds
  // parsed content, which the refusal must clear.
  for (const std::string& path : {dir.file("fifo.ini"), dir.file("link.ini"), std::string("/dev/zero"), dir.path()}) {
    SCOPED_TRACE(path);
    IniFile ini;
    ini.parse("[S]\nk=1\n");
    EXPECT_FALSE(ini.load(path));
    EXPECT_TRUE(ini.sections().empty());
  }
}

TEST(IniFile, LoadReadsAtMostTheBound) {
  crvn::testing::TempDir dir;
  {
    std::ofstream f(dir.file("big.ini"), std::ios::binary);
    f << "[S]\nfirst=1\n";
    // kMaxFileBytes newlines after the header put late=2 wholly beyond the bound, so it must not
    // be read while first=1 still is.
    f << std::string(IniFile::kMaxFileBytes, '\n');
    f << "late=2\n";
  }
  IniFile ini;
  ASSERT_TRUE(ini.load(dir.file("big.ini")));
  EXPECT_EQ(ini.read_integer("S", "first", 0), 1);
  EXPECT_FALSE(ini.has_key("S", "late"));
}

}  // namespace
