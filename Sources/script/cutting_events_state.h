// The values of the cutting sequence that the script functions read and
// write: the sequence state, the cutting speed and the torch-down
// parameters. Plain 32-bit words, read and written without a lock.
#pragma once
#include <atomic>
#include <cstdint>

namespace crvn::script {

constexpr int32_t kEventStateAtLoad = 0x3333;
constexpr int32_t kEventBreak = 0xFFFF;
constexpr int kTorchDownParamCount = 10;

extern std::atomic<int32_t> CuttingSpeed;
extern std::atomic<int32_t> TorchDownParams[kTorchDownParamCount];

// True while an event worker runs.
bool EventWorkersRunning();
// The unload's stop of the workers (StopEventWorkers) has been asked for,
// and no load has restarted them since.
bool EventWorkersStopped();
// The load: workers run steps again.
void RestartEventWorkers();

// Tests: waits (without limit) until no event worker runs any more.
void WaitForEventWorkersForTests();
// Tests: the sequence values of the load.
void ResetCuttingEventsForTests();

}  // namespace crvn::script
