// The per-language tables behind LoadResourceString: sorted or not, each is
// a plain list of (id, text) rows; a row missing from a translation falls
// back to the English row.
#pragma once

#include <cstddef>

namespace downloader {

struct StringRow {
  int id;
  const char* text;
};

struct StringTableSpan {
  const StringRow* rows;
  std::size_t count;
};

StringTableSpan EnglishStrings();
StringTableSpan GermanStrings();
StringTableSpan FrenchStrings();
StringTableSpan JapaneseStrings();
StringTableSpan KoreanStrings();
StringTableSpan ChineseStrings();

// The maker's web-site name and information page, shared by every language.
#define KV_MAKER_SITE "www.vantorel.example"
#define KV_MAKER_INFO_PAGE "www.vantorel.example/info"

}  // namespace downloader
