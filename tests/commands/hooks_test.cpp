// The commands' script hooks through the hook seam: the input read, the
// output write and the parameter write, with replacement values, "busy"
// answers and hooks that return nothing.
#include <cmath>

#include "command_fixture.h"

namespace crvn::testing {
namespace {

using hooks::HookResult;

// Each row pairs a hook answer with the replacement it should give: numbers round half to even
// (2.5 to 2, 3.5 to 4, -0.5 to 0) and wrap to 32 bits (-1.0 to 0xFFFFFFFF, 4294967296.0 to 0).
// NaN, infinity, 1e300, a run without a number, busy and no hook all give no replacement.
TEST(HookResultTest, ReplacementRoundsHalfToEvenAndKeeps32Bits) {
  const struct {
    HookResult r;
    std::optional<uint32_t> want;
  } rows[] = {
      {HookResult::ran(2.5), 2u},         {HookResult::ran(3.5), 4u},
      {HookResult::ran(-0.5), 0u},        {HookResult::ran(-1.0), 0xFFFFFFFFu},
      {HookResult::ran(4294967295.0), 0xFFFFFFFFu}, {HookResult::ran(4294967296.0), 0u},
      {HookResult::ran(NAN), std::nullopt}, {HookResult::ran(INFINITY), std::nullopt},
      {HookResult::ran(1e300), std::nullopt}, {HookResult::ran(), std::nullopt},
      {HookResult::busy(), std::nullopt}, {HookResult::no_hook(), std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(row.r.replacement(), row.want);
}

// With no host set, the seam's default host answers kNoHook for the hooks checked here, so the
// commands act as if no script were loaded.
TEST(HookSeamTest, DefaultHostAnswersNoHook) {
  hooks::set_hook_host(nullptr);
  EXPECT_EQ(hooks::hook_host().write_parameter(1, 2).outcome, hooks::HookOutcome::kNoHook);
  EXPECT_EQ(hooks::hook_host().connect().outcome, hooks::HookOutcome::kNoHook);
}

class CommandHookTest : public CommandTest {};

// The hook is called with the input number and the board's state ("GetInput 1 1"). The trace keeps
// the board's 1 even though the hook's 0 replaces the returned state. A hook that ran but gave no
// number leaves the board's value.
TEST_F(CommandHookTest, GetInputHookReplacesTheStateAfterTheTrace) {
  model_.update([](emu::BoardState& s) { s.inputs = 0x1; });
  hooks_.on_get_input = [](int32_t, int32_t) { return HookResult::ran(0.0); };
  int32_t state = 7;
  EXPECT_EQ(_CRVN_GetInput(1, &state), 1);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(hooks_.calls, std::vector<std::string>{"GetInput 1 1"});
  EXPECT_EQ(trace_lines(), std::vector<std::string>{"GetInput N\xB0" "1 = 1"});
  hooks_.on_get_input = [](int32_t, int32_t) { return HookResult::ran(); };  // no number
  EXPECT_EQ(_CRVN_GetInput(1, &state), 1);
  EXPECT_EQ(state, 1);
}

// The hook's 240.0 (0xF0) replaces the requested 0x0F both in the sent packet (length 5, code 48,
// four little-endian bytes) and in the UI mirror. The trace still shows the requested F, and the
// hook is told the write is not buffered.
TEST_F(CommandHookTest, SetOutputAllSendsAndMirrorsTheHooksBits) {
  hooks_.on_set_output_all = [](uint32_t, bool) { return HookResult::ran(240.0); };
  EXPECT_EQ(_CRVN_SetOutputAll(0x0F), 1);
  EXPECT_EQ(writes(1)[0], (Bytes{5, 48, 0xF0, 0, 0, 0}));
  EXPECT_EQ(ui_.outputs, std::vector<uint32_t>{0xF0});
  EXPECT_EQ(hooks_.calls, std::vector<std::string>{"SetOutputAll 15 false"});
  EXPECT_EQ(trace_lines(), std::vector<std::string>{"SetOutputAll        F"});
  board_->clear_writes();
  hooks_.on_set_output_all = [](uint32_t, bool) { return HookResult::ran(); };
  EXPECT_EQ(_CRVN_SetOutputAll(0x0F), 1);
  EXPECT_EQ(writes(1)[0], (Bytes{5, 48, 0x0F, 0, 0, 0}));
}

// When the board is gone, the write fails with 0, yet 3 is still mirrored. After a disconnect the
// command refuses before mirroring, so 4 never reaches the UI.
TEST_F(CommandHookTest, SetOutputAllMirrorsAlsoAFailedWriteButNotARefusal) {
  board_->go_away();
  EXPECT_EQ(_CRVN_SetOutputAll(3), 0);
  EXPECT_EQ(ui_.outputs, std::vector<uint32_t>{3});
  ASSERT_EQ(_CRVN_Disconnect(), 1);
  EXPECT_EQ(_CRVN_SetOutputAll(4), 0);
  EXPECT_EQ(ui_.outputs, std::vector<uint32_t>{3});
}

// 7.5 rounds half to even to 8, which goes out as length 7, code 65, 16-bit number 2, 32-bit value
// 8. A busy answer keeps the caller's 1 and adds the skip line after the normal trace line.
TEST_F(CommandHookTest, WriteParameterHookForcesTheValueOrIsSkippedWhenBusy) {
  hooks_.on_write_parameter = [](int32_t, int32_t) { return HookResult::ran(7.5); };
  EXPECT_EQ(_CRVN_WriteParameter(2, 1, 0, 0), 1);
  EXPECT_EQ(writes(1)[0], (Bytes{7, 65, 2, 0, 8, 0, 0, 0}));
  EXPECT_EQ(model_.state().parameters.at(2), 8u);
  EXPECT_EQ(trace_lines()[1], "       FORCAGE PAR SCRIPT : WriteParameter N\xB0" "2 = 8 (0x8)");
  board_->clear_writes();
  TraceCapture::get().clear();
  hooks_.on_write_parameter = [](int32_t, int32_t) { return HookResult::busy(); };
  EXPECT_EQ(_CRVN_WriteParameter(2, 1, 0, 0), 1);
  EXPECT_EQ(writes(1)[0], (Bytes{7, 65, 2, 0, 1, 0, 0, 0}));
  EXPECT_EQ(trace_lines(), (std::vector<std::string>{"WriteParameter N\xB0" "2 = 1 (0x1), WaitCompletion=0",
                                                     "******** LUA BUSY. OVERWRITE PARAMETER SKIPED *******"}));
}

}  // namespace
}  // namespace crvn::testing
