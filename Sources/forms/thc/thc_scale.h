// The THC window's scales and conversions: which voltage and raw scale the
// board's target source selects, and the four conversions between raw
// values (DAC or ADC points), volts and bar positions (0 to 10000 across
// the voltage scale). Factors are 32-bit floats, as the window holds them.
// An empty scale (equal ends, as when no settings file exists) never
// divides by zero: every conversion then gives the scale's lower end or 0.
#pragma once
#include <cstdint>

#include "forms/thc/thc_settings.h"

namespace crvn::forms {

constexpr int32_t kThcPositionMax = 10000;  // track-bar and progress-bar range

struct ThcScale {
  float VoltMin = 0.0f;
  float VoltMax = 0.0f;
  int32_t RawMin = 0;
  int32_t RawMax = 0;
  // True when either scale has no width (or is not finite): the window
  // then shows 0 and sends no target.
  bool Empty() const;
};

// Where the window takes its values from, chosen by board parameters 85
// (TargetSource: 0 the PC, 1 to 4 an analog input) and 72 (MeasureInput:
// the analog input of the arc voltage).
struct ThcSources {
  int32_t TargetSource = 0;
  uint32_t SourceMask = 0;
  int32_t MeasureInput = 0;
  uint32_t MeasureMask = 0;
  bool TargetFromPc() const { return TargetSource == 0; }
};

// The status-query bit of analog input n (1 to 4: 0x200 << (n - 1)); any
// other n keeps previous.
uint32_t AnalogInputMask(int32_t n, uint32_t previous);
// Applies parameters 85 and 72 to sources (masks of out-of-range inputs keep
// their previous values).
void ApplySourceParameters(int32_t param85, int32_t param72, ThcSources* sources);
// The scale for a target source: from an analog input the THCSource and
// ArcVoltage settings, from the PC the DAC and voltage settings (raw ends
// truncated toward zero).
ThcScale ChooseScale(const ThcSettings& settings, int32_t target_source);

// raw x (VoltMax - VoltMin) / (RawMax - RawMin) + VoltMin, limited to the
// voltage scale. RawMin is not subtracted (the installed settings are tuned
// to that): raw 0 gives VoltMin.
float RawToVolts(int32_t raw, const ThcScale& s);
// volts x e - VoltMin x e with e = 10000 / (VoltMax - VoltMin), truncated.
int32_t VoltsToPosition(float volts, const ThcScale& s);
// The same product rounded to the nearest position (what a typed target
// sets: truncating would move a target shown with 2 decimals one position
// down each time its own text is validated).
int32_t VoltsToNearestPosition(float volts, const ThcScale& s);
// position x (VoltMax - VoltMin) x 0.0001 + VoltMin.
float PositionToVolts(int32_t position, const ThcScale& s);
// volts x f - VoltMin x f with f = (RawMax - RawMin) / (VoltMax - VoltMin)
// (RawMin is not added), rounded to the nearest step so that a target read
// from the board and written back is the same value; limited to RawMax
// above and RawMin below.
int32_t VoltsToDac(float volts, const ThcScale& s);
// The target sent for dac: the library passes a target of 0 or 1024 on to
// no board (the board keeps the target it had), so those become the
// nearest target it sends, 1 and 1023; any other value is itself.
int32_t TargetTheBoardTakes(int32_t dac);

// Track-bar ticks: one every tenth of the scale, in positions.
int32_t TickFrequency(const ThcScale& s);
// Track-bar page size: (1000 / scale width) truncated.
int32_t PageSize(const ThcScale& s);

// The progress bar's colour thresholds (percent of the bar) around a target
// of t volts: the green band spans t plus and minus 5 % of the scale.
struct ThcBand {
  int32_t Level1 = 0;  // below: yellow
  int32_t Level2 = 0;  // above: the third colour
};
ThcBand BandAround(float target_volts, const ThcScale& s);

// A double cut toward zero to an int32; NaN gives 0, values beyond the
// range give its ends.
int32_t TruncToInt32(double v);

}  // namespace crvn::forms
