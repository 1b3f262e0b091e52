// The look-ahead release of a frozen motion buffer. While the buffer is
// frozen (_CRVN_FreezeBuf), every speed move adds an estimate of its
// duration to an accumulator before it is queued; once the sum reaches
// Lookaheadtime the library sends the release (_CRVN_Unfreeze) ahead of
// that move. The state is library-wide and has a lock of its own, so hosts
// that queue speed moves from several threads release the buffer once.
#pragma once
#include <atomic>
#include <cstdint>

namespace crvn {

// Set by _CRVN_FreezeBuf, cleared by _CRVN_Unfreeze and by the release.
extern std::atomic<int32_t> Frozen;

// The estimated duration of one move: the length of the move over the
// speed (taken unsigned), 0 when the length or the speed is 0. relative:
// the values are distances, the axes of mask count. Absolute: the values
// are coordinates, measured from the previous absolute speed move's for the
// axes of mask, which are then stored as the new previous coordinates.
// The first segment after a freeze counts 0 (its coordinates are still
// stored). The squares are summed in 128 bits: five squared 32-bit
// differences do not fit 64.
double SegmentTime(uint32_t mask, const int32_t value[5], uint32_t speed, bool relative);

// Called by a speed move while Frozen is set, before the move takes the
// board mutex: adds the move's time and, when the sum reaches
// Lookaheadtime, traces "UNFREEZE PAR LOOKEHEAD OK %f" and releases the
// buffer (the release's result is ignored).
void LookAheadStep(uint32_t mask, const int32_t value[5], uint32_t speed, bool relative);

// Lookaheadtime: 2.0 at load; start-up sets it from "CRVN2Debug.ini".
void set_lookahead_time(float threshold);
float lookahead_time();
// The accumulated time since the last freeze.
float lookahead_accumulator();

// The motion state at load: not frozen, accumulator 0, no skip pending,
// previous coordinates 0, Lookaheadtime 2.0; then ResetOffset.
void reset_motion_state();

}  // namespace crvn
