// The THC conversions. Each factor is computed once per call and held as a
// 32-bit float; the products and sums are formed in double from those
// floats (so 350 V on a 0 to 350 V scale is position 9999.9999, not a
// product rounded up to 10000 in float).
#include "forms/thc/thc_scale.h"

#include <cmath>
#include <limits>

namespace crvn::forms {

namespace {

// Computed in float; a scale with VoltMax below VoltMin gives a negative width, which Usable still
// accepts.
float VoltWidth(const ThcScale& s) { return s.VoltMax - s.VoltMin; }

// Zero, infinite or NaN widths and factors are refused, so no conversion divides by zero or
// carries NaN forward.
bool Usable(float f) { return std::isfinite(f) && f != 0.0f; }

// volts x e - VoltMin x e with e = 10000 / (VoltMax - VoltMin); 0 for an
// empty scale.
double PositionProduct(float volts, const ThcScale& s) {
  // Example on a 50 to 150 V scale: e = 10000 / 100 = 100, so 100 V gives 100 x 100 - 50 x 100 =
  // 5000.
  if (!Usable(VoltWidth(s))) return 0.0;
  const float e = static_cast<float>(kThcPositionMax / VoltWidth(s));
  const double p = static_cast<double>(volts) * e - static_cast<double>(s.VoltMin) * e;
  // A product that overflows to infinity gives 0 rather than a clamped end.
  return std::isfinite(p) ? p : 0.0;
}

}  // namespace

// The range checks come before the cast because converting an out-of-range double to int32 is
// undefined behaviour.
int32_t TruncToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

bool ThcScale::Empty() const {
  // Formed in double, so RawMax - RawMin cannot overflow int32 even with extreme ends.
  const double raw_width = static_cast<double>(RawMax) - RawMin;
  return !Usable(VoltWidth(*this)) || raw_width == 0.0;
}

uint32_t AnalogInputMask(int32_t n, uint32_t previous) {
  // Example: n = 3 gives 0x200 << 2 = 0x800; n = 0 or 5 returns previous unchanged.
  if (n < 1 || n > 4) return previous;
  return 0x200u << (n - 1);
}

void ApplySourceParameters(int32_t param85, int32_t param72, ThcSources* sources) {
  sources->TargetSource = param85;
  sources->MeasureInput = param72;
  sources->MeasureMask = AnalogInputMask(param72, sources->MeasureMask);
  // A PC target (param85 = 0) keeps the last source mask; any nonzero param85, even 7, still
  // selects the analog settings in ChooseScale.
  if (param85 != 0) sources->SourceMask = AnalogInputMask(param85, sources->SourceMask);
}

ThcScale ChooseScale(const ThcSettings& settings, int32_t target_source) {
  ThcScale s;
  if (target_source != 0) {
    s.VoltMin = settings.ArcVoltageMini;
    s.VoltMax = settings.ArcVoltageMaxi;
    s.RawMin = TruncToInt32(settings.THCSourceMini);
    s.RawMax = TruncToInt32(settings.THCSourceMaxi);
  } else {
    s.VoltMin = settings.MINI_VOLTAGE;
    s.VoltMax = settings.MAXI_VOLTAGE;
    s.RawMin = TruncToInt32(settings.DAC_FOR_MIN_ARC_VOLTAGE);
    s.RawMax = TruncToInt32(settings.DAC_FOR_MAX_ARC_VOLTAGE);
  }
  return s;
}

// Example on 0 to 350 V with raw 0 to 1023: k is about 0.3421, so raw 512 gives about 175.2 V; a
// negative raw is clamped to VoltMin.
float RawToVolts(int32_t raw, const ThcScale& s) {
  if (s.Empty()) return s.VoltMin;
  const float k = static_cast<float>(VoltWidth(s) / static_cast<float>(static_cast<double>(s.RawMax) - s.RawMin));
  const double v = static_cast<double>(raw) * k + s.VoltMin;
  if (v < s.VoltMin) return s.VoltMin;
  if (v > s.VoltMax) return s.VoltMax;
  return static_cast<float>(v);
}


int32_t VoltsToPosition(float volts, const ThcScale& s) { return TruncToInt32(PositionProduct(volts, s)); }

int32_t VoltsToNearestPosition(float volts, const ThcScale& s) {
  // Adding 0.5 then flooring rounds halves up: 4999.6 gives 5000, while 4999.4 gives 4999.
  return TruncToInt32(std::floor(PositionProduct(volts, s) + 0.5));
}

// No Empty check is needed: a zero width makes k 0, so every position gives VoltMin.
float PositionToVolts(int32_t position, const ThcScale& s) {
  const float k = static_cast<float>(VoltWidth(s) * 0.0001);
  const float v = static_cast<float>(static_cast<double>(position) * k + s.VoltMin);
  return std::isfinite(v) ? v : s.VoltMin;
}

// Example on 0 to 100 V with raw 0 to 1000: f = 10, so 12.34 V gives 123.4, which rounds to 123.
int32_t VoltsToDac(float volts, const ThcScale& s) {
  if (s.Empty()) return s.RawMin;
  const float f = static_cast<float>((static_cast<double>(s.RawMax) - s.RawMin) / VoltWidth(s));
  const double y = static_cast<double>(volts) * f - static_cast<double>(s.VoltMin) * f;
  if (std::isnan(y)) return s.RawMin;
  // The limits are tested on the unrounded product, and the ends are returned as they are.
  if (y > s.RawMax) return s.RawMax;
  if (y < s.RawMin) return s.RawMin;
  return TruncToInt32(std::floor(y + 0.5));
}

int32_t TargetTheBoardTakes(int32_t dac) {
  if (dac == 0) return 1;
  if (dac == 1024) return 1023;
  return dac;
}

// Example: a 350 V wide scale gives 350 x 0.1 x 100 = 3500.
int32_t TickFrequency(const ThcScale& s) {
  if (!Usable(VoltWidth(s))) return 0;
  return TruncToInt32(static_cast<double>(VoltWidth(s)) * 0.1 * 100);
}

// Example: a 350 V wide scale gives 1000 / 350 = 2.857, truncated to 2.
int32_t PageSize(const ThcScale& s) {
  if (!Usable(VoltWidth(s))) return 0;
  return TruncToInt32(1000.0 / VoltWidth(s));
}

// Example on 50 to 150 V with target 100: band = 5 V, 95 V is position 4500 and 105 V is 5500, so
// Level1 = 45 and Level2 = 55 after integer division.
ThcBand BandAround(float target_volts, const ThcScale& s) {
  const float band = static_cast<float>(VoltWidth(s) * 0.05);
  ThcBand b;
  b.Level1 = VoltsToPosition(target_volts - band, s) / 100;
  b.Level2 = VoltsToPosition(target_volts + band, s) / 100;
  return b;
}

}  // namespace crvn::forms
