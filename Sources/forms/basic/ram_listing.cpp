// Collecting and parsing the RAM listing; the console byte rules.
#include "forms/basic/ram_listing.h"

#include <algorithm>

#include "forms/basic/console_text.h"
#include "forms/basic/editor_cleanups.h"
#include "forms/board_api.h"
#include "platform/clock.h"

namespace crvn::forms::basic {

namespace {

constexpr int64_t kBreakSleepSliceMs = 10;
constexpr uint32_t kFifoWaitMs = 99999999;
constexpr int kListCommandSize = 63;

// The board's echo of the list command: "> list" after its prompt, or a bare
// "list" when the prompt did not come (a reply cut short, a board that gave
// none after the break). Never a program line: those start with a number.
bool IsListEcho(const std::string& line) {
  if (line.find("> list") != std::string::npos) return true;
  const size_t a = line.find_first_not_of(" >");
  if (a == std::string::npos) return false;
  const size_t b = line.find_last_not_of(' ');
  return line.compare(a, b - a + 1, "list") == 0;
}

}  // namespace

std::vector<std::string> ConsoleBytesToLines(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines(1);
  for (uint8_t b : bytes) {
    switch (ClassifyConsoleByte(b)) {
      case ConsoleByte::kLineFeed: lines.emplace_back(); break;
      case ConsoleByte::kPrintable: lines.back() += char(b); break;
      case ConsoleByte::kIgnored: break;
    }
  }
  return lines;
}

std::vector<uint8_t> CollectRamListing(ConsoleLink& link) {
  const uint8_t brk = 0x03;
  link.SendConsoleBytes(1, &brk);
  const int64_t settled = platform::now_ms() + kBreakSettleMs;
  while (platform::now_ms() < settled) platform::sleep_ms(kBreakSleepSliceMs);
  uint8_t list[kListCommandSize] = {'l', 'i', 's', 't', 0x0A};
  link.SendConsoleBytes(kListCommandSize, list);

  std::vector<uint8_t> collected;
  int64_t deadline = platform::now_ms() + kListingFirstAnswerMs;
  while (platform::now_ms() < deadline) {
    uint8_t buffer[kConsoleBufferSize] = {};
    if (board().BasicControl(kConsoleRead, buffer) != 1) {
      platform::sleep_ms(1);
      continue;
    }
    const int n = std::min<int>(buffer[0], kConsoleReadMax);
    if (n == 0) {
      platform::sleep_ms(0);
      continue;
    }
    platform::NamedMutex& fifo = FifoMutex();
    const bool held = fifo.wait(kFifoWaitMs);
    collected.insert(collected.end(), buffer + 1, buffer + 1 + n);
    if (held) fifo.release();
    deadline = platform::now_ms() + kListingQuietMs;
  }
  return collected;
}

std::vector<std::string> ListingToProgram(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return {};
  std::vector<std::string> lines = ConsoleBytesToLines(bytes);
  while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
  if (!lines.empty() && IsListEcho(lines.front())) lines.erase(lines.begin());
  if (!lines.empty()) lines.pop_back();
  DeleteLineNumbers(lines);
  return lines;
}

}  // namespace crvn::forms::basic
