/*
 * Builds the 32 x 32 ARGB pixels of the oxy-fuel icon, row by row from the top, out of three
 * shapes symmetric about the vertical centre line. A flame covers rows 1..21, a blue cone inside
 * it covers rows 11..21, and a nozzle covers rows 22..31.
 */
#include "forms/cutting/oxy_icon.h"

#include <cmath>

namespace crvn::forms {
namespace {

constexpr int kSize = 32;
constexpr uint32_t kFlameEdge = 0xFFFF7A00;   // orange
constexpr uint32_t kFlame = 0xFFFFD23C;       // yellow
constexpr uint32_t kCone = 0xFF2A6BFF;        // the blue inner cone
constexpr uint32_t kConeCore = 0xFFB4D2FF;
constexpr uint32_t kNozzle = 0xFF8A939C;
constexpr uint32_t kNozzleEdge = 0xFF3C434A;

// Half-widths in pixels at row y (negative: nothing on that row).
double FlameHalfWidth(int y) {
  constexpr int kTop = 1, kBottom = 21;
  if (y < kTop || y > kBottom) return -1;
  const double t = double(y - kTop) / (kBottom - kTop);
  // The width grows as a square root from 0.5 at y = 1 to 8.0 at y = 17 (t = 0.8), then narrows
  // linearly to 3.5 at y = 21.
  return t <= 0.8 ? 0.5 + 7.5 * std::sqrt(t / 0.8) : 8.0 - (t - 0.8) / 0.2 * 4.5;
}

double ConeHalfWidth(int y) {
  constexpr int kTop = 11, kBottom = 21;
  if (y < kTop || y > kBottom) return -1;
  return 0.5 + 2.5 * double(y - kTop) / (kBottom - kTop);
}

double NozzleHalfWidth(int y) {
  constexpr int kTop = 22, kBottom = 31;
  if (y < kTop || y > kBottom) return -1;
  return 3.5 + 2.0 * double(y - kTop) / (kBottom - kTop);
}

uint32_t Pixel(int x, int y) {
  // This is the distance of the pixel centre from the middle: x = 15 gives 0.5 and x = 0 gives
  // 15.5.
  const double dx = std::fabs(x + 0.5 - kSize / 2.0);
  if (const double w = NozzleHalfWidth(y); w >= 0 && dx <= w) {
    return dx > w - 1 || y == 22 || y == 31 ? kNozzleEdge : kNozzle;
  }
  // The cone is tested before the flame, so it is drawn over the flame.
  if (const double w = ConeHalfWidth(y); w >= 0 && dx <= w) return dx <= w - 1.5 ? kConeCore : kCone;
  if (const double w = FlameHalfWidth(y); w >= 0 && dx <= w) return dx > w - 1.5 ? kFlameEdge : kFlame;
  return 0;  // transparent
}

}  // namespace

FormIcon OxyFuelIcon() {
  FormIcon icon;
  icon.width = kSize;
  icon.height = kSize;
  icon.argb.reserve(kSize * kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) icon.argb.push_back(Pixel(x, y));
  }
  return icon;
}

}  // namespace crvn::forms
