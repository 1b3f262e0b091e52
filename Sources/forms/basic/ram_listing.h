// "Load RAM": the listing the window collects itself from the board (the
// reader idles meanwhile) and the program lines it makes.
//
// Collection: break (0x03), 100 ms, then "list" 0x0A padded with zero bytes
// to 63; then console reads until 1 s passes without an answer or 500 ms
// after the last block, each block copied under "FIFOMutex". The buffer
// grows as needed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "forms/basic/console_link.h"

namespace crvn::forms::basic {

constexpr int64_t kListingFirstAnswerMs = 1000;
constexpr int64_t kListingQuietMs = 500;
constexpr int64_t kBreakSettleMs = 100;

// Collects the board's listing (steps above); the caller has made the
// reader idle and makes it active again afterwards.
std::vector<uint8_t> CollectRamListing(ConsoleLink& link);

// The program lines of a collected listing: the console's byte rules, then
// leading empty lines go, a first line holding "> list" (or only "list",
// the echo of a board whose prompt did not come) goes, the last line
// (the prompt) goes, and the line numbers go. An empty collection gives no
// line; a listing of an empty RAM gives one empty line.
std::vector<std::string> ListingToProgram(const std::vector<uint8_t>& bytes);

// True for the lines of an empty RAM: exactly one line, and it is empty.
inline bool IsEmptyRamListing(const std::vector<std::string>& lines) { return lines.size() == 1 && lines[0].empty(); }

}  // namespace crvn::forms::basic
