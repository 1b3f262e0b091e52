// The probe (code 40) and the probe that waits for the board to end it and
// reads the result back.
#include "core/commands/command_skeleton.h"
#include "core/commands/masked_query.h"
#include "core/motion/motion_packet.h"
#include "core/motion/status_wait.h"
#include "crvn2/commands.h"
#include "crvn2/motion.h"

using namespace crvn;
using cmd::Row;
using cmd::u32;
using motion::kAxes;

namespace {

constexpr Row kProbe{40, {1, 1, 1, 1, 4, 4, 4, 4, 4}, {}, nullptr};

constexpr int64_t kBeforeFirstPollMs = 2;
constexpr int64_t kProbePollMs = 5;
constexpr int32_t kProbeFailed = 5;
constexpr uint32_t kProbeResultItem = 0x100;

struct ProbeArgs {
  int32_t axes, direction, input, input_state, travel_limit, speed, start_speed, acceleration, deceleration;
};

void trace_probe(const ProbeArgs& a) {
  if (!trace::on()) return;
  static constexpr const char* kAxisLabels[kAxes] = {" X", " Y", " Z", " A", " B"};
  trace::Line line;
  line.add("Probe ");
  for (int k = 0; k < kAxes; ++k)
    if (u32(a.axes) & (1u << k)) line.add("%s", kAxisLabels[k]);
  line.add("%s IN=%d%s", a.direction != 0 ? "+" : "-", a.input, a.input_state != 0 ? " NO" : " NC");
  line.add(" MAX=%d SPEED=%d FSTART=%d ACCEL=%d DECEL=%d", a.travel_limit, a.speed, a.start_speed, a.acceleration,
           a.deceleration);
  line.emit();
}

// The simulated probe result becomes the simulated position of the highest
// axis probed (B before A ... before X); with no axis it is kept.
void simulate_probe(uint32_t axes) {
  for (int k = kAxes - 1; k >= 0; --k) {
    if (axes & (1u << k)) {
      simulated().probe = simulated().position[k].load();
      return;
    }
  }
}

// The acceleration and deceleration fields: the value divided by 100
// (unsigned, the remainder dropped), or as passed for application 99.
uint32_t probe_rate(int32_t v) {
  return ApplicationId.load() == kSpecialApplicationId ? u32(v) : u32(v) / 100u;
}

// Code 40 to the board (never simulated); with a ticket, only to the
// ticket's board.
int32_t send_probe(const ProbeArgs& a, const BoardTicket* ticket) {
  cmd::Session s(kCommandMutexMs, cmd::Session::Pending::kSend, ticket);
  if (!s) return s.status();
  return s.send(kProbe, {u32(a.axes), u32(a.direction), u32(a.input), u32(a.input_state), u32(a.travel_limit),
                         u32(a.speed), u32(a.start_speed), probe_rate(a.acceleration), probe_rate(a.deceleration)});
}

int32_t probe(const ProbeArgs& a) {
  trace_probe(a);
  if (simulating()) {
    simulate_probe(u32(a.axes));
    return 1;
  }
  if (!connected()) return 0;
  return send_probe(a, nullptr);
}

// A probe begun on a board ends on that board: the command, every poll
// and the result read carry the ticket taken at the start, so a switch to
// simulation or a disconnect meanwhile ends it with 0, never with the
// simulated probe result.
int32_t probe_and_read_back(const ProbeArgs& a, int32_t* result) {
  trace_probe(a);
  const BoardTicket ticket;
  if (simulating()) {
    simulate_probe(u32(a.axes));
    if (result) *result = simulated().probe.load();
    return 1;
  }
  if (!connected() || result == nullptr) return 0;
  const int32_t flushed = motion::flush_first();
  if (flushed != 1) return flushed;
  trace_probe(a);  // the line of the probe command itself
  const int32_t started = send_probe(a, &ticket);
  if (started != 1) return started;
  platform::sleep_ms(kBeforeFirstPollMs);
  uint32_t status = 0;
  const int32_t ended = motion::wait_while(
      ticket, &status, kProbePollMs, [](uint32_t s) { return (s & motion::kStsProbing) != 0; }, [] {});
  if (ended != 1) return ended;
  if (status & motion::kStsProbeError) return kProbeFailed;
  uint32_t value = 0;
  const int32_t r = cmd::board_status(kProbeResultItem, &value, &ticket);
  if (r != 1) return r;
  *result = static_cast<int32_t>(value);
  CRVN_TRACE("       Probe result = %d", *result);
  return 1;
}

}  // namespace

CRVN2_API int32_t _CRVN_Probe(int32_t axes, int32_t direction, int32_t input, int32_t input_state,
                              int32_t travel_limit, int32_t speed, int32_t start_speed, int32_t acceleration,
                              int32_t deceleration) {
  return cmd::guarded([&] {
    return probe({axes, direction, input, input_state, travel_limit, speed, start_speed, acceleration, deceleration});
  });
}

CRVN2_API int32_t _CRVN_ProbeAndReadBack(int32_t axes, int32_t direction, int32_t input, int32_t input_state,
                                         int32_t travel_limit, int32_t speed, int32_t start_speed,
                                         int32_t acceleration, int32_t deceleration, int32_t* result) {
  return cmd::guarded([&] {
    return probe_and_read_back(
        {axes, direction, input, input_state, travel_limit, speed, start_speed, acceleration, deceleration}, result);
  });
}
