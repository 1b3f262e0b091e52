// The dialog's texts and the string tables: time-text boundaries, byte
// sizes, the per-state title, tooltip, balloon and menu, the language
// choice, and that every translation carries the English rows with the
// same placeholders.
#include <gtest/gtest.h>

#include "app/byte_size_text.h"
#include "app/download_texts.h"
#include "app/string_table.h"
#include "app/string_tables.h"
#include "app/text_format.h"

namespace downloader {
namespace {

// Each test starts from English, because the language is process-wide state that an earlier test
// may have left set to another language.
class TextsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetLanguageForTesting(Language::kEnglish); }
};

// The expected texts follow whole division plus one. Up to 90 seconds the value stays in seconds.
// From 91 to 5400 it is seconds / 60 + 1, so 91 and 119 give 2 and 5400 gives 91 minutes. Above
// that it is seconds / 3600 + 1, so 5401 gives 2 and 7200 gives 3 hours. UINT32_MAX / 3600 is
// 1193046, which shows as 1193047.
TEST_F(TextsTest, TimeTextBoundaries) {
  struct Row {
    uint32_t seconds;
    const char* text;
  } rows[] = {
      {0, "0 seconds"},      {90, "90 seconds"},  {91, "2 minutes"},       {119, "2 minutes"},
      {120, "3 minutes"},    {5400, "91 minutes"}, {5401, "2 hours"},     {7199, "2 hours"},
      {7200, "3 hours"},     {UINT32_MAX, "1193047 hours"},
  };
  // Streaming the seconds names the failing row, since the loop alone would not.
  for (const Row& row : rows) EXPECT_EQ(TimeText(row.seconds), row.text) << row.seconds;
}

// Below 1024 the size shows as plain bytes. Above that it shows three significant digits,
// truncated: 2047 / 1024 = 1.999 gives 1.99, and 10239 gives 9.99. A unit is left once the value
// reaches 1000 of it, so 1000 KB shows as 0.97 MB.
TEST_F(TextsTest, ByteSizes) {
  struct Row {
    uint64_t bytes;
    const char* text;
  } rows[] = {
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {1024, "1.00 KB"},
      {2047, "1.99 KB"},
      {10 * 1024 - 1, "9.99 KB"},
      {10 * 1024, "10.0 KB"},
      {100 * 1024, "100 KB"},
      {999 * 1024, "999 KB"},
      {1000 * 1024, "0.97 MB"},
      {1024 * 1024, "1.00 MB"},
      {uint64_t{5} << 30, "5.00 GB"},
      {uint64_t{1} << 40, "1.00 TB"},
      {UINT64_MAX, "15.9 EB"},
  };
  for (const Row& row : rows) EXPECT_EQ(FormatByteSize(row.bytes), row.text) << row.bytes;
  // The language argument changes both the decimal separator and the unit names.
  EXPECT_EQ(FormatByteSize(1536, Language::kFrench), "1,50 Ko");
  EXPECT_EQ(FormatByteSize(12, Language::kGerman), "12 Bytes");
}

// Both zero gives an empty text, and a zero total leaves out the total part. In the third row, 5
// << 32 is 5 × 4 GB = 20 GB and 6 << 32 is 24 GB.
TEST_F(TextsTest, SizeText) {
  EXPECT_EQ(SizeText(0, 0), "");
  EXPECT_EQ(SizeText(0, 2048), "0 bytes (2.00 KB total)");
  EXPECT_EQ(SizeText(uint64_t{5} << 32, uint64_t{6} << 32), "20.0 GB (24.0 GB total)");
  EXPECT_EQ(SizeText(3000, 0), "2.92 KB");
}

// The title is loaded from the table, so these rows hold whatever target name the table gives.
// Only Downloading has no state suffix. Complete swaps the percentage for the completion text. Its
// balloon also gets a title and a zero timeout, and its menu has Open, Open folder and Close where
// the others have a state action and Cancel.
TEST_F(TextsTest, StateTextsAndTrayMenu) {
  const std::string title = LoadResourceString(kStrTargetTitle);
  struct Row {
    DownloadState state;
    std::string window_title;
    std::string tooltip;
    BalloonText balloon;
    std::vector<int> menu;
  } rows[] = {
      {Downloading, title, title + "\n42 %", {"", "Downloading " + title + "...", 10000},
       {kMenuShow, kMenuPause, kMenuSeparator, kMenuCancel}},
      {Paused, title + " (Paused)", title + "\n42 % (Paused)", {"", "Downloading " + title + "... (Paused)", 10000},
       {kMenuShow, kMenuResume, kMenuSeparator, kMenuCancel}},
      {Retrying, title + " (Retrying)", title + "\n42 % (Retrying)",
       {"", "Downloading " + title + "... (Retrying)", 10000}, {kMenuShow, kMenuRetry, kMenuSeparator, kMenuCancel}},
      {Complete, title + " (Complete)", title + "\nDownload complete.",
       {title, "Download complete.  Click this message to continue.", 0},
       {kMenuShow, kMenuOpen, kMenuOpenFolder, kMenuSeparator, kMenuClose}},
  };
  for (const Row& row : rows) {
    // Failures inside the loop are labelled with the state, which the plain EXPECT lines would not
    // show.
    SCOPED_TRACE(row.state);
    EXPECT_EQ(WindowTitleFor(row.state), row.window_title);
    EXPECT_EQ(TooltipFor(row.state, 42), row.tooltip);
    const BalloonText balloon = BalloonFor(row.state);
    EXPECT_EQ(balloon.title, row.balloon.title);
    EXPECT_EQ(balloon.text, row.balloon.text);
    EXPECT_EQ(balloon.timeout_ms, row.balloon.timeout_ms);
    EXPECT_EQ(TrayMenuFor(row.state), row.menu);
  }
}

// Only the language part before '_' decides, and without regard to case, as "DE_at@euro" shows.
// Chinese is chosen for "zh", "zh_CN" and "zh_SG", but "zh_TW" and "zh_HK" get English. So do "C",
// "POSIX", the empty name and unlisted languages.
TEST(Language, ChosenFromTheLocaleName) {
  struct Row {
    const char* locale;
    Language language;
  } rows[] = {
      {"de_DE.UTF-8", Language::kGerman},   {"fr_CA", Language::kFrench},
      {"ja_JP.eucJP", Language::kJapanese}, {"ko_KR.UTF-8", Language::kKorean},
      {"zh_CN.UTF-8", Language::kChineseSimplified}, {"zh_SG", Language::kChineseSimplified},
      {"zh", Language::kChineseSimplified}, {"zh_TW.UTF-8", Language::kEnglish},
      {"zh_HK", Language::kEnglish},        {"en_GB.UTF-8", Language::kEnglish},
      {"C", Language::kEnglish},            {"POSIX", Language::kEnglish},
      {"es_ES", Language::kEnglish},        {"", Language::kEnglish},
      {"DE_at@euro", Language::kGerman},
  };
  for (const Row& row : rows) EXPECT_EQ(LanguageOfLocale(row.locale), row.language) << row.locale;
}

// The placeholders of a format in order ("%s", "%i"), "%%" left out.
std::string Placeholders(const std::string& text) {
  // Examples: "%i %%" gives "i", and "%d" adds nothing.
  std::string out;
  // The loop stops one short of the end so that text[i + 1] is always in range. A lone '%' at the
  // end is therefore ignored.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (text[i + 1] == 's' || text[i + 1] == 'i') out += text[i + 1];
    // Skipping the character after every '%' keeps "%%" from starting a second placeholder.
    ++i;
  }
  return out;
}

// Each translation must hold every English row by id, with the same order of %s and %i. That order
// lets FormatText fill the same arguments into any language. A row may be missing only when its id
// is in the fall-back set.
TEST(StringTables, TranslationsCarryEveryRowWithTheSamePlaceholders) {
  const StringTableSpan english = EnglishStrings();
  const std::pair<const char*, StringTableSpan> translations[] = {
      {"de", GermanStrings()}, {"fr", FrenchStrings()},  {"ja", JapaneseStrings()},
      {"ko", KoreanStrings()}, {"zh", ChineseStrings()},
  };
  for (const auto& [name, table] : translations) {
    for (std::size_t i = 0; i < english.count; ++i) {
      const StringRow& row = english.rows[i];
      const StringRow* found = nullptr;
      // The search is linear over the whole table, so if an id repeats, the last match is the one
      // checked.
      for (std::size_t j = 0; j < table.count; ++j) {
        if (table.rows[j].id == row.id) found = &table.rows[j];
      }
      // Unit names KB..EB and the decimal point may fall back to English.
      const bool may_fall_back = (row.id >= 910 && row.id != 911 && row.id <= 917) || row.id == 902;
      if (found == nullptr) {
        EXPECT_TRUE(may_fall_back) << name << " lacks " << row.id;
        continue;
      }
      // Only the sequence of placeholders is compared, not the wording.
      EXPECT_EQ(Placeholders(found->text), Placeholders(row.text)) << name << " " << row.id;
    }
  }
}

// The one-argument LoadResourceString uses the current language. Comparing it with each language's
// result shows that the target file name is not translated.
TEST(StringTables, LoadsByLanguageAndTheTargetIsTheSameInAll) {
  EXPECT_EQ(LoadResourceString(kStrKeep, Language::kGerman), "Behalten");
  EXPECT_EQ(LoadResourceString(kStrCancel, Language::kFrench), "Annuler");
  EXPECT_EQ(LoadResourceString(kStrUnitKilo, Language::kJapanese), "KB");  // falls back to English
  EXPECT_EQ(LoadResourceString(kStrProductTitle, Language::kKorean), "KV Downloader");
  // An id with no row gives an empty string, not an error.
  EXPECT_EQ(LoadResourceString(12345, Language::kEnglish), "");
  for (Language language : {Language::kEnglish, Language::kChineseSimplified}) {
    EXPECT_EQ(LoadResourceString(kStrTargetFileName, language), LoadResourceString(kStrTargetFileName));
  }
}

// Only %s and %i are filled in, and "%%" becomes '%'. A missing argument becomes empty, while
// "%d", "%x" and a trailing '%' are copied as they are.
TEST(TextFormat, TypedPlaceholdersAndTheLimit) {
  EXPECT_EQ(FormatText("%s (%s total)", {"1 KB", "2 KB"}), "1 KB (2 KB total)");
  EXPECT_EQ(FormatText("%i %%", {42}), "42 %");
  EXPECT_EQ(FormatText("%s and %s", {"one"}), "one and ");
  EXPECT_EQ(FormatText("%d %x 100%", {1}), "%d %x 100%");
  EXPECT_EQ(FormatText("%i", {int64_t{-7}}), "-7");
  // 1023 bytes at most, never inside a UTF-8 sequence ("é" is two bytes).
  const std::string long_text = FormatText("%s", {std::string(1022, 'a') + "\xC3\xA9"});
  // 1022 'a' plus the two bytes of "é" is 1024 bytes. A cut at 1023 would split the "é", so the
  // whole character is dropped, leaving 1022 bytes.
  EXPECT_EQ(long_text, std::string(1022, 'a'));
  // ASCII text has no multi-byte sequence to avoid, so it is cut at exactly kFormatLimit.
  EXPECT_EQ(FormatText("%s", {std::string(5000, 'b')}).size(), kFormatLimit);
  // Two three-byte characters with a limit of 5 keep only the first, since the second would end at
  // byte 6.
  EXPECT_EQ(CutUtf8("\xE4\xB8\x8B\xE8\xBD\xBD", 5), "\xE4\xB8\x8B");
  EXPECT_EQ(CutUtf8("abc", 5), "abc");
}

}  // namespace
}  // namespace downloader
