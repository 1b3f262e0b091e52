// Placement of a ranged answer's body and the choice of validator.
#include "wshttp/ws_resume_rules.h"

#include <string>

#include "platform/http_headers.h"

namespace {

constexpr size_t kMaxValidator = 512;

// A validator goes back to the server in a header line of its own: it must
// be short and hold no control character.
bool Sendable(const WsString* text) {
  if (!text || text->empty() || text->size() > kMaxValidator) return false;
  for (unsigned char c : *text)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

WsRangeAnswer JudgeRangedAnswer(const WsRangedAnswerFacts& facts) {
  WsRangeAnswer answer;
  dl::platform::ContentRange range;
  const bool parsed = facts.contentRange && dl::platform::parse_content_range(*facts.contentRange, &range);
  if (facts.status == 200) {
    answer.verdict = WsRangeVerdict::kWhole;
    answer.total = facts.lengthPresent ? facts.length : 0;
  } else if (facts.status == 206) {
    // A body of another version than the held bytes' never continues them.
    if (parsed && range.has_range && range.first == facts.held && facts.sameVersion) {
      const uint64_t rangeLength = range.last - range.first + 1;
      if (facts.lengthPresent && facts.length != rangeLength) {
        answer.verdict = WsRangeVerdict::kMalformed;
        return answer;
      }
      answer.verdict = WsRangeVerdict::kResume;
      answer.end = range.last + 1;
      answer.total = range.has_complete ? range.complete : facts.held + rangeLength;
    }
  } else if (facts.status == 416) {
    // "Nothing from the held length on" says the file is whole only when
    // the same version said before that this is its length.
    if (parsed && !range.has_range && range.has_complete && range.complete == facts.held &&
        facts.announced == facts.held && facts.sameVersion) {
      answer.verdict = WsRangeVerdict::kComplete;
      answer.total = facts.held;
    }
  }
  return answer;
}

WsString SelectValidator(const WsString* etag, const WsString* lastModified) {
  // A weak tag may not serve If-Range: the server would compare it strongly.
  if (Sendable(etag) && etag->compare(0, 2, "W/") != 0) return *etag;
  if (Sendable(lastModified)) return *lastModified;
  return WsString();
}

bool EtagsDiffer(const WsString& a, const WsString& b) {
  if (a.empty() || b.empty()) return false;
  const auto opaque = [](const WsString& tag) -> std::string {
    return tag.compare(0, 2, "W/") == 0 ? tag.substr(2) : std::string(tag);
  };
  return opaque(a) != opaque(b);
}

bool IsSendableValidator(const WsString& text) { return Sendable(&text); }
