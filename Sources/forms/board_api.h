// The windows reach the board only through the library's exported board
// functions, and only through this table, so that a window and the host
// never interleave packets and tests can put a fake board in its place.
// Every entry has the signature and result codes of the export it names.
#pragma once
#include <cstdint>

namespace crvn::forms {

struct BoardApi {
  int32_t (*GetBoardStatus)(int32_t mask, int32_t* values);
  int32_t (*GetOutputAll)(int32_t* bits);
  int32_t (*SetOutput)(int32_t output, int32_t state);
  int32_t (*ReadEEPROM)(int32_t address, int32_t count, uint8_t* bytes);
  int32_t (*WriteEEPROM)(int32_t address, int32_t count, const uint8_t* bytes, int32_t wait, int32_t timeout_ms);
  int32_t (*ReadParameter)(int32_t number, int32_t* value);
  int32_t (*WriteParameter)(int32_t number, int32_t value, int32_t wait, int32_t timeout_ms);
  int32_t (*GetDLLVersion)();
  int32_t (*SetTHCTarget)(int32_t target);
  int32_t (*SlowStopAllAndClear)();
  int32_t (*MoveProfileAbsBuf)(int32_t mask, int32_t speed, int32_t x, int32_t y, int32_t z, int32_t a, int32_t b,
                               int32_t* buffer_use);
  int32_t (*BasicControl)(int32_t kind, uint8_t* buffer);
  int32_t (*MBControl)(int32_t kind, uint8_t* area);
};

// The table in use: the library's exports unless a test installed another.
const BoardApi& board();
// Tests: installs api (nullptr restores the exports). The caller keeps it
// alive until it is replaced; not thread-safe against concurrent callers.
void SetBoardApiForTesting(const BoardApi* api);

}  // namespace crvn::forms
