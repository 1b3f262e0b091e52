// The board table pointing at the library's own exports.
#include "forms/board_api.h"

#include <atomic>

#include "crvn2/commands.h"
#include "crvn2/motion.h"

namespace crvn::forms {

namespace {

// The entries must follow BoardApi's field order, since aggregate initialization matches them by
// position.
const BoardApi kExports = {
    _CRVN_GetBoardStatus, _CRVN_GetOutputAll,    _CRVN_SetOutput,         _CRVN_ReadEEPROM,
    _CRVN_WriteEEPROM,    _CRVN_ReadParameter,   _CRVN_WriteParameter,    _CRVN_GetDLLVersion,
    _CRVN_SetTHCTarget,   _CRVN_SlowStopAllAndClear, _CRVN_MoveProfileAbsBuf, _CRVN_BasicControl,
    _CRVN_MBControl,
};

// This is atomic so that board() on another thread sees either the old table or the new one. The
// release store in SetBoardApiForTesting pairs with the acquire load.
std::atomic<const BoardApi*> g_api{&kExports};

}  // namespace

const BoardApi& board() { return *g_api.load(std::memory_order_acquire); }

void SetBoardApiForTesting(const BoardApi* api) { g_api.store(api ? api : &kExports, std::memory_order_release); }

}  // namespace crvn::forms
