// The registry helpers over the settings store: missing key versus missing
// value, the string and double-word forms, the removers' results, the two
// roots, and the mends (short double words, backslashes in names).
#include <gtest/gtest.h>

#include "downloader_test_home.h"
#include "platform/settings_store.h"
#include "wshttp/ws_registry.h"

namespace {

using dl::platform::SettingsResult;
using dl::platform::SettingsValue;

const WsString kKey = "SOFTWARE\\Vantorel\\KV Downloader\\prog";

class WsRegistryTest : public ::testing::Test {
 protected:
  dltest::TestHome home_;

  // The read result is ignored, so a missing value comes back as a default-built SettingsValue.
  // The store is read directly so the stored bytes can be seen.
  static SettingsValue Raw(const WsString& key, const WsString& name) {
    SettingsValue value;
    dl::platform::settings_read_value(kWsRegCurrentUser, key, name, value);
    return value;
  }
  // An ASSERT failure here only returns from this helper, and the calling test goes on.
  static void StoreRaw(const WsString& key, const WsString& name, uint32_t type, const std::string& data) {
    ASSERT_EQ(dl::platform::settings_write_value(kWsRegCurrentUser, key, name, SettingsValue{type, data}),
              SettingsResult::Ok);
  }
};

TEST_F(WsRegistryTest, KeyNames) {
  EXPECT_EQ(GetRunOnceKeyName(), "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
  EXPECT_EQ(GetMakerKeyName(), "SOFTWARE\\Vantorel");
  // Each call returns a reference to the same object.
  EXPECT_EQ(&GetMakerKeyName(), &GetMakerKeyName());
}

// Strings are stored with the string type and a single added zero. The 13 characters of
// "/tmp/file.bin" become 14 bytes, an empty string becomes one zero byte, and the read removes the
// zero again.
TEST_F(WsRegistryTest, StringsAreStoredWithOneTerminatingZero) {
  ASSERT_TRUE(RegSetString(kKey, "location", "/tmp/file.bin", kWsRegCurrentUser));
  const SettingsValue raw = Raw(kKey, "location");
  EXPECT_EQ(raw.type, dl::platform::kSettingsString);
  EXPECT_EQ(raw.data, std::string("/tmp/file.bin\0", 14));
  WsString out("before");
  EXPECT_TRUE(RegGetString(kKey, "location", out, kWsRegCurrentUser));
  EXPECT_EQ(out, "/tmp/file.bin");
  ASSERT_TRUE(RegSetString(kKey, "empty", "", kWsRegCurrentUser));
  EXPECT_EQ(Raw(kKey, "empty").data, std::string("\0", 1));
}

// The read takes bytes up to the first zero or to the end. For example, "two\0parts\0" gives "two"
// and a leading zero gives "". Data with no bytes still returns true and leaves the output
// untouched.
TEST_F(WsRegistryTest, StringReadsStopAtTheFirstZeroOrTheDataEnd) {
  struct Row {
    std::string data;
    const char* expected;
  };
  const Row rows[] = {
      {"no terminator", "no terminator"},
      {std::string("two\0parts\0", 10), "two"},
      {std::string("\0rest", 5), ""},
      {std::string(5000, 'L'), nullptr},  // larger than the first read buffer
      {"", "unchanged"},                  // no data: left as it was
  };
  for (const Row& row : rows) {
    StoreRaw(kKey, "v", dl::platform::kSettingsString, row.data);
    WsString out("unchanged");
    EXPECT_TRUE(RegGetString(kKey, "v", out, kWsRegCurrentUser));
    // A null expectation means the whole stored data must come back.
    EXPECT_EQ(out, row.expected ? WsString(row.expected) : WsString(row.data)) << row.data.size();
  }
}

// A missing key makes the getters false. Once the key exists, a missing value makes them true with
// their outputs unchanged, and RegValueExists compares names without regard to case.
TEST_F(WsRegistryTest, MissingKeyIsFalseMissingValueIsTrueAndUnchanged) {
  uint32_t word = 77;
  WsString text("kept");
  EXPECT_FALSE(RegGetDword(kKey, "duration", word, kWsRegCurrentUser));
  EXPECT_FALSE(RegGetString(kKey, "location", text, kWsRegCurrentUser));
  EXPECT_FALSE(RegKeyExists(kKey, kWsRegCurrentUser));
  EXPECT_FALSE(RegValueExists(kKey, "location", kWsRegCurrentUser));
  ASSERT_TRUE(RegSetString(kKey, "other", "x", kWsRegCurrentUser));
  EXPECT_TRUE(RegKeyExists(kKey, kWsRegCurrentUser));
  EXPECT_TRUE(RegGetDword(kKey, "duration", word, kWsRegCurrentUser));
  EXPECT_TRUE(RegGetString(kKey, "location", text, kWsRegCurrentUser));
  EXPECT_EQ(word, 77u);
  EXPECT_EQ(text, "kept");
  EXPECT_FALSE(RegValueExists(kKey, "location", kWsRegCurrentUser));
  EXPECT_TRUE(RegValueExists(kKey, "OTHER", kWsRegCurrentUser));
}

// 0x12345678 is stored as the bytes 78 56 34 12. Reading a string value whose bytes are FF 00 00
// 80 gives 0x800000FF.
TEST_F(WsRegistryTest, DoubleWordsAreFourLittleEndianBytes) {
  ASSERT_TRUE(RegSetDword(kKey, "duration", 0x12345678u, kWsRegCurrentUser));
  EXPECT_EQ(Raw(kKey, "duration").type, dl::platform::kSettingsDword);
  EXPECT_EQ(Raw(kKey, "duration").data, "\x78\x56\x34\x12");
  uint32_t word = 0;
  EXPECT_TRUE(RegGetDword(kKey, "duration", word, kWsRegCurrentUser));
  EXPECT_EQ(word, 0x12345678u);
  // The type is not looked at: the first four bytes of any value are taken.
  StoreRaw(kKey, "text", dl::platform::kSettingsString, std::string("\xFF\x00\x00\x80tail", 8));
  EXPECT_TRUE(RegGetDword(kKey, "text", word, kWsRegCurrentUser));
  EXPECT_EQ(word, 0x800000FFu);
}

// With 0, 1 or 3 bytes stored, the read still returns true and leaves the word untouched.
TEST_F(WsRegistryTest, ShortDoubleWordReadLeavesTheOutputUnchanged) {
  for (const std::string& data : {std::string(), std::string("\x01", 1), std::string("\x01\x02\x03", 3)}) {
    StoreRaw(kKey, "short", dl::platform::kSettingsDword, data);
    uint32_t word = 0xDEADBEEFu;
    EXPECT_TRUE(RegGetDword(kKey, "short", word, kWsRegCurrentUser));
    EXPECT_EQ(word, 0xDEADBEEFu) << data.size();
  }
}

// The result is true when the key is missing or the value is removed (the name matches regardless
// of case), and false when the key exists but the value does not.
TEST_F(WsRegistryTest, RemoveValueResults) {
  EXPECT_TRUE(RegRemoveValue(GetRunOnceKeyName(), "prog", kWsRegCurrentUser));  // no key: done
  ASSERT_TRUE(RegSetString(GetRunOnceKeyName(), "prog", "\"/usr/bin/prog\"", kWsRegCurrentUser));
  EXPECT_TRUE(RegRemoveValue(GetRunOnceKeyName(), "PROG", kWsRegCurrentUser));
  EXPECT_FALSE(RegValueExists(GetRunOnceKeyName(), "prog", kWsRegCurrentUser));
  EXPECT_FALSE(RegRemoveValue(GetRunOnceKeyName(), "prog", kWsRegCurrentUser));  // key, no value
}

// Removing gives true when the parent is missing and false while a sub-key exists. It gives true
// after the sub-key is removed, leaving the parent in place, and false for a missing key under an
// existing parent, an empty path or a malformed path.
TEST_F(WsRegistryTest, RemoveKeyResults) {
  EXPECT_TRUE(RegRemoveKey(kKey, kWsRegCurrentUser));  // parent missing: done
  ASSERT_TRUE(RegSetString(kKey + "\\sub", "v", "x", kWsRegCurrentUser));
  EXPECT_FALSE(RegRemoveKey(kKey, kWsRegCurrentUser));  // has a sub-key
  EXPECT_TRUE(RegKeyExists(kKey + "\\sub", kWsRegCurrentUser));
  EXPECT_TRUE(RegRemoveKey(kKey + "\\sub", kWsRegCurrentUser));
  EXPECT_TRUE(RegRemoveKey(kKey, kWsRegCurrentUser));
  EXPECT_FALSE(RegKeyExists(kKey, kWsRegCurrentUser));
  EXPECT_TRUE(RegKeyExists("SOFTWARE\\Vantorel\\KV Downloader", kWsRegCurrentUser));
  EXPECT_FALSE(RegRemoveKey(kKey, kWsRegCurrentUser));  // parent there, key missing
  EXPECT_FALSE(RegRemoveKey("", kWsRegCurrentUser));
  EXPECT_FALSE(RegRemoveKey("a\\\\b", kWsRegCurrentUser));
}

// A write to the machine root lands in the machine settings file and is not visible in the user
// root.
TEST_F(WsRegistryTest, RootsAreSeparate) {
  const WsString key = GetMakerKeyName() + "\\InternalTesting";
  ASSERT_TRUE(RegSetString(key, "kvwshttplogging", "/tmp/x.log", kWsRegLocalMachine));
  EXPECT_TRUE(RegKeyExists(key, kWsRegLocalMachine));
  EXPECT_FALSE(RegKeyExists(key, kWsRegCurrentUser));
  EXPECT_TRUE(dltest::TestHome::read_file(home_.machine_settings()).find("InternalTesting") !=
              std::string::npos);
}

// RegKeyComponent turns a backslash into a slash, so a name stays one component. "prog/x" is a
// sibling of prog, so removing prog succeeds. "x/other" is a missing key, so its removal, whose
// result is not checked, leaves other's record alone.
TEST_F(WsRegistryTest, BackslashInANameCannotReachAnotherRecord) {
  const WsString base = "SOFTWARE\\Vantorel\\KV Downloader\\";
  ASSERT_TRUE(RegSetString(base + "prog", "location", "/a", kWsRegCurrentUser));
  ASSERT_TRUE(RegSetString(base + "other", "location", "/b", kWsRegCurrentUser));
  // A program called "prog\x" must not nest below prog's record, and one
  // called "x\other" must not remove other's record.
  EXPECT_EQ(RegKeyComponent("prog\\x"), "prog/x");
  EXPECT_EQ(RegKeyComponent("plain name.bin"), "plain name.bin");
  ASSERT_TRUE(RegSetString(base + RegKeyComponent("prog\\x"), "location", "/c", kWsRegCurrentUser));
  EXPECT_TRUE(RegRemoveKey(base + RegKeyComponent("prog"), kWsRegCurrentUser));  // no sub-key in the way
  RegRemoveKey(base + RegKeyComponent("x\\other"), kWsRegCurrentUser);
  WsString out;
  EXPECT_TRUE(RegGetString(base + "other", "location", out, kWsRegCurrentUser));
  EXPECT_EQ(out, "/b");
  EXPECT_TRUE(RegGetString(base + "prog/x", "location", out, kWsRegCurrentUser));
  EXPECT_EQ(out, "/c");
}

}  // namespace
