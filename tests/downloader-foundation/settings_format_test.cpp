// The settings file's parser and writer: exact round trips of awkward names
// and bytes, and a table of damaged lines that are skipped and reported
// while the good lines around them are kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/settings_format.h"
#include "platform/settings_store.h"

namespace {

using namespace dl::platform;

TEST(SettingsFormatTest, RoundTripKeepsEveryByte) {
  SettingsDocument doc;
  SettingsKey& key = doc.add_key("A\\[odd]=%\x01\xFF name");
  key.values.push_back({"", 1, "default value"});
  key.values.push_back({"n=%[]\n\r\x7f", 3, std::string("\0\xff\n", 3)});
  key.values.push_back({"empty", 4, ""});
  const std::string text = serialize_settings(doc);
  EXPECT_EQ(text.rfind("WsSettings 1\n[A]\n", 0), 0u) << text;
  SettingsDocument back;
  ASSERT_TRUE(parse_settings(text, back)) << text;
  ASSERT_EQ(back.keys.size(), 2u);  // the ancestor is stored too
  EXPECT_EQ(back.keys[1].path, doc.keys[1].path);
  ASSERT_EQ(back.keys[1].values.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.keys[1].values[i].name, doc.keys[1].values[i].name) << i;
    EXPECT_EQ(back.keys[1].values[i].type, doc.keys[1].values[i].type) << i;
    EXPECT_EQ(back.keys[1].values[i].data, doc.keys[1].values[i].data) << i;
  }
  EXPECT_EQ(serialize_settings(back), text);
}

TEST(SettingsFormatTest, DamagedLinesAreSkippedAndReported) {
  const std::vector<std::string> badLines = {
      "[unclosed",
      "[a\\\\b]",                              // empty component
      "[" + std::string(256, 'k') + "]",        // component too long
      "[a%zz]",                                 // bad escape
      "[a%4]",                                  // cut escape
      "v=1:abc",                                // odd number of hex digits
      "v=1:zz",                                 // not hex
      "v=:00",                                  // no type
      "v=99999999999:00",                       // type beyond 32 bits
      "v=-1:00",                                // signed type
      "v1:00",                                  // no '='
      "v=1",                                    // no ':'
      "a b\x01=1:00",                           // raw control byte in a name
      "good=1:00",                              // repeated name keeps the first
  };
  for (const std::string& bad : badLines) {
    const std::string text = "WsSettings 1\n[Key]\ngood=1:6100\n" + bad + "\nafter=4:01000000\n";
    SettingsDocument doc;
    EXPECT_FALSE(parse_settings(text, doc)) << bad;
    SettingsKey* key = doc.find_key("key");
    ASSERT_NE(key, nullptr) << bad;
    SettingsEntry* good = find_entry(*key, "GOOD");
    ASSERT_NE(good, nullptr) << bad;
    EXPECT_EQ(good->data, std::string("a\0", 2)) << bad;
    // Values after a damaged key line have no key and are dropped.
    const bool afterKept = find_entry(*key, "after") != nullptr;
    EXPECT_EQ(afterKept, bad[0] != '[') << bad;
    // Written again, the text keeps the damaged line (and the values it
    // took with it) as comments: it reads back clean, with the same values,
    // and nothing that was skipped comes back as a value.
    EXPECT_TRUE(doc.writable) << bad;
    const std::string written = serialize_settings(doc);
    EXPECT_NE(written.find(kUnreadableLineNote + bad + "\n"), std::string::npos) << written;
    SettingsDocument back;
    EXPECT_TRUE(parse_settings(written, back)) << written;
    EXPECT_EQ(serialize_settings(back), written);
    SettingsKey* backKey = back.find_key("key");
    ASSERT_NE(backKey, nullptr) << bad;
    EXPECT_EQ(backKey->values.size(), key->values.size()) << bad;
    EXPECT_EQ(find_entry(*backKey, "good")->data, std::string("a\0", 2)) << bad;
  }
}

TEST(SettingsFormatTest, OtherFileShapes) {
  struct Row {
    std::string text;
    bool clean;
    size_t keys;
    bool writable;  // a store of ours: another first line is not
  };
  const std::vector<Row> rows = {
      {"", true, 0, true},
      {"WsSettings 1\n", true, 0, true},
      {"WsSettings 1\r\n# comment\r\n\r\n[K]\r\nv=1:00\r\n", true, 1, true},
      {"WsSettings 2\n[K]\n", false, 1, false},
      {"v=1:00\n", false, 0, false},
      {"WsSettings 1\nv=1:00\n[K]\n", false, 1, true},
      {"WsSettings 1\n[K]\n[k]\n", true, 1, true},
      {"WsSettings 1\n[K]", true, 1, true},
      {"WsSettings 1\n[K]\nv=1:0", false, 1, true},  // a last line cut short
  };
  for (const Row& row : rows) {
    SettingsDocument doc;
    EXPECT_EQ(parse_settings(row.text, doc), row.clean) << row.text;
    EXPECT_EQ(doc.keys.size(), row.keys) << row.text;
    EXPECT_EQ(doc.writable, row.writable) << row.text;
  }
}

// Files written before '#' was escaped hold it raw inside names: they read
// the same, and are written back with the escape.
TEST(SettingsFormatTest, RawHashInsideANameStillReads) {
  SettingsDocument doc;
  ASSERT_TRUE(parse_settings("WsSettings 1\n[K#1]\na#b=1:00\n#d=1:00\n", doc));
  ASSERT_EQ(doc.keys.size(), 1u);
  EXPECT_EQ(doc.keys[0].path, "K#1");
  ASSERT_EQ(doc.keys[0].values.size(), 1u);  // "#d=1:00" was a comment
  EXPECT_EQ(doc.keys[0].values[0].name, "a#b");
  EXPECT_EQ(serialize_settings(doc), "WsSettings 1\n#d=1:00\n[K%231]\na%23b=1:00\n");
}

TEST(SettingsFormatTest, KeyPathRules) {
  EXPECT_TRUE(valid_key_path(""));
  EXPECT_TRUE(valid_key_path("A"));
  EXPECT_TRUE(valid_key_path("A\\B c\\D/E"));
  EXPECT_TRUE(valid_key_path(std::string(255, 'x')));
  EXPECT_FALSE(valid_key_path(std::string(256, 'x')));
  EXPECT_FALSE(valid_key_path("A\\"));
  EXPECT_FALSE(valid_key_path("\\A"));
  EXPECT_FALSE(valid_key_path("A\\\\B"));
  EXPECT_TRUE(equals_no_case("Software\\Vantorel", "SOFTWARE\\vantorel"));
  EXPECT_FALSE(equals_no_case("\xE9", "\xC9"));
}

}  // namespace
