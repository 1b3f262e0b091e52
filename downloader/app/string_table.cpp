// Language choice from the locale and look-up of string resources.
#include "app/string_table.h"

#include <cstdlib>
#include <mutex>

#include "app/build_target.h"
#include "app/string_tables.h"
#include "app/text_format.h"

namespace downloader {
namespace {

// The once_flag guards the single read of the environment. g_language holds English until that
// read, and stays English when none of the variables is set.
std::once_flag g_language_once;
Language g_language = Language::kEnglish;

// Lowers ASCII A to Z only; every other byte passes unchanged, which is enough for locale names.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// English is both its own case and the fallback after the switch, so a Language value outside the
// enum still gets a table.
StringTableSpan TableOf(Language language) {
  switch (language) {
    case Language::kGerman: return GermanStrings();
    case Language::kFrench: return FrenchStrings();
    case Language::kJapanese: return JapaneseStrings();
    case Language::kKorean: return KoreanStrings();
    case Language::kChineseSimplified: return ChineseStrings();
    case Language::kEnglish: break;
  }
  return EnglishStrings();
}

// Linear scan where the first row with the id wins. Tables need no order, so row 910 placed after
// 925 is still found.
const char* FindRow(StringTableSpan table, int id) {
  for (std::size_t i = 0; i < table.count; ++i) {
    if (table.rows[i].id == id) return table.rows[i].text;
  }
  return nullptr;
}

}  // namespace

Language LanguageOfLocale(const std::string& locale) {
  // "ll_CC.codeset@modifier": the language is before '_', '.' or '@'.
  const std::string name = Lower(locale);
  // A '-' also ends the language part, so "zh-TW" parses like "zh_TW". Example: "zh_TW.UTF-8"
  // gives language "zh", rest "tw.utf-8", region "tw", and so English. "C" has no separator, so
  // the whole "c" is the language and the result is English.
  const std::size_t end = name.find_first_of("_.@-");
  const std::string language = name.substr(0, end);
  const std::string rest = end == std::string::npos ? std::string() : name.substr(end + 1);
  if (language == "de") return Language::kGerman;
  if (language == "fr") return Language::kFrench;
  if (language == "ja") return Language::kJapanese;
  if (language == "ko") return Language::kKorean;
  if (language == "zh") {
    // Traditional-Chinese regions and scripts are not carried.
    const std::string region = rest.substr(0, rest.find_first_of(".@"));
    if (region == "tw" || region == "hk" || region == "mo" || region == "hant") return Language::kEnglish;
    return Language::kChineseSimplified;
  }
  return Language::kEnglish;
}

Language CurrentLanguage() {
  std::call_once(g_language_once, [] {
    // LC_ALL wins over LC_MESSAGES, which wins over LANG. An empty value is skipped as if unset.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value != nullptr && *value != '\0') {
        g_language = LanguageOfLocale(value);
        return;
      }
    }
  });
  return g_language;
}

void SetLanguageForTesting(Language language) {
  CurrentLanguage();  // settle the one-time read first so it cannot override this
  g_language = language;
}

std::string LoadResourceString(int id, Language language) {
  switch (id) {
    // Ids 128 to 130 bypass the tables and are the same in every language.
    case kStrTargetTitle: return CutUtf8(TargetTitle(), kFormatLimit);
    case kStrTargetUrl: return CutUtf8(TargetUrl(), kFormatLimit);
    case kStrTargetFileName: return CutUtf8(TargetFileName(), kFormatLimit);
    default: break;
  }
  const char* text = FindRow(TableOf(language), id);
  // A row missing from the chosen table falls back to English; an id in neither table gives empty
  // text.
  if (text == nullptr) text = FindRow(EnglishStrings(), id);
  return text == nullptr ? std::string() : CutUtf8(text, kFormatLimit);
}

std::string LoadResourceString(int id) { return LoadResourceString(id, CurrentLanguage()); }

}  // namespace downloader
