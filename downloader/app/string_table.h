// The program's string resources: one compiled-in table per interface
// language (English, German, French, Japanese, Korean, simplified Chinese)
// keyed by resource id, the language chosen from the locale with English as
// the fallback. Ids 128 to 130 (the download target) are the same in every
// language and come from the build. Texts are UTF-8.
#pragma once

#include <string>

namespace downloader {

// Resource ids of the strings the program loads.
enum StringId : int {
  kStrTargetTitle = 128,
  kStrTargetUrl = 129,
  kStrTargetFileName = 130,
  kStrBalloonComplete = 131,
  kStrDownloadingFmt = 132,
  kStrSizeOfTotalFmt = 133,
  kStrConnecting = 134,
  kStrTimeRemainingFmt = 135,
  kStrRetryingInFmt = 136,
  kStrPausedStatus = 137,
  kStrPause = 138,
  kStrResume = 139,
  kStrOpenFolder = 140,
  kStrRetryNow = 141,
  kStrHide = 142,
  kStrOpen = 143,
  kStrClose = 144,
  kStrProductTitle = 145,
  kStrTwoLinesFmt = 146,
  kStrCancelQuestion = 147,
  kStrDownloadComplete = 148,
  kStrPercentFmt = 149,
  kStrCancel = 150,
  kStrCalculating = 151,
  kStrSecondsFmt = 152,
  kStrUnknown = 153,
  kStrResumingPrevious = 154,
  kStrMinutesFmt = 155,
  kStrHoursFmt = 156,
  kStrPausedFmt = 157,
  kStrRetryingFmt = 158,
  kStrNotFoundFmt = 159,
  kStrCompleteFmt = 160,
  kStrConnectFailedFmt = 161,
  kStrDownloadCompleteFmt = 162,
  kStrAllFiles = 163,
  kStrTargetFileError = 164,
  kStrKeep = 165,
  kStrDelete = 166,
  kStrRequiresIe8 = 167,
  kStrInfoCode = 168,
  kStrRequiresIe7 = 169,
  // Shown when the downloaded file's signature is refused.
  kStrSignatureRefused = 170,

  // Captions of the message-box buttons, kept with the program's texts so
  // that they follow the program's language.
  kStrButtonYes = 900,
  kStrButtonNo = 901,
  kStrButtonOk = 902,

  // The proxy's demand for credentials: title, text (with the server to
  // reach), realm line, the two field labels, and the line that says the
  // credentials given last were refused.
  kStrProxyTitle = 920,
  kStrProxyTextFmt = 921,
  kStrProxyRealmFmt = 922,
  kStrProxyUser = 923,
  kStrProxyPassword = 924,
  kStrProxyRefused = 925,

  // Byte-size formatting: decimal separator and unit names.
  kStrDecimalSeparator = 910,
  kStrUnitBytes = 911,  // followed by KB, MB, GB, TB, PB, EB at 912..917
  kStrUnitKilo = 912,

  // Texts of the notification-area menu, keyed by their command ids.
  kStrMenuPause = 32772,
  kStrMenuCancel = 32773,
  kStrMenuShow = 32794,
  kStrMenuResume = 32795,
  kStrMenuRetry = 32796,
  kStrMenuOpen = 32797,
  kStrMenuOpenFolder = 32798,
  kStrMenuClose = 32799,
};

enum class Language { kEnglish, kGerman, kFrench, kJapanese, kKorean, kChineseSimplified };

// The language of a locale name such as "de_DE.UTF-8", "fr", "zh_CN" or
// "C": English for anything not carried (traditional Chinese included).
Language LanguageOfLocale(const std::string& locale);

// The language of the process environment: the first non-empty of LC_ALL,
// LC_MESSAGES and LANG, read once and kept.
Language CurrentLanguage();

// Replaces the language for the rest of the process (tests).
void SetLanguageForTesting(Language language);

// The string of the given id in the current language, at most 1023 bytes,
// never cut inside a UTF-8 sequence; empty for an unknown id.
std::string LoadResourceString(int id);

// The same in an explicit language.
std::string LoadResourceString(int id, Language language);

}  // namespace downloader
