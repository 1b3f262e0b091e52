// Figures shared by the benchmarks: the median of a set of measurements
// with its 95 % interval, blocks of two sides run in alternating order, and
// the line that prints a figure beside its goal.
#pragma once
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// The median of the values, the 95 % interval of that median (the order
// statistics n/2 -+ 1.96 sqrt(n)/2: where the median of another run of the
// same build may lie) and the quartiles.
struct Spread {
  double median = 0, median_low = 0, median_high = 0, low = 0, high = 0;
  size_t n = 0;
};

inline Spread spread_of(std::vector<double> values) {
  Spread s;
  s.n = values.size();
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const double n = static_cast<double>(values.size());
  auto rank = [&](double r) { return values[static_cast<size_t>(std::clamp(r, 0.0, n - 1))]; };
  const double half_width = 1.96 * std::sqrt(n) / 2;
  s.median = values.size() % 2 ? values[values.size() / 2]
                               : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
  s.median_low = rank(std::floor(n / 2 - half_width));
  s.median_high = rank(std::ceil(n / 2 + half_width));
  s.low = rank(n / 4);
  s.high = rank(3 * n / 4);
  return s;
}

// "what: median M (95% interval L .. H, n N); goal G".
inline void print_figure(const char* what, const Spread& s, const char* unit, const char* goal) {
  std::printf("%s: median %.3f%s (95%% interval %.3f .. %.3f; quartiles %.3f .. %.3f; n %zu); goal %s\n", what,
              s.median, unit, s.median_low, s.median_high, s.low, s.high, s.n, goal);
}

// Runs `blocks` blocks; in each, per_block calls of a and per_block calls of
// b, the side that runs first swapped every block so that a drift of the
// machine hits both alike. Records each side's seconds per block; false as
// soon as a call fails.
struct Sides {
  std::vector<double> a_s, b_s;
  std::vector<double> ratios() const {
    std::vector<double> r;
    for (size_t i = 0; i < a_s.size() && i < b_s.size(); ++i) r.push_back(a_s[i] / b_s[i]);
    return r;
  }
};

template <typename A, typename B>
bool alternate(int blocks, int per_block, A&& a, B&& b, Sides* out) {
  for (int k = 0; k < blocks; ++k) {
    double ta = 0, tb = 0;
    for (int side = 0; side < 2; ++side) {
      const bool run_a = (k % 2 == 0) == (side == 0);
      const auto t = Clock::now();
      for (int i = 0; i < per_block; ++i)
        if (!(run_a ? a() : b())) return false;
      (run_a ? ta : tb) = seconds_since(t);
    }
    out->a_s.push_back(ta);
    out->b_s.push_back(tb);
  }
  return true;
}

// Per-call figures (in the given unit) of one side's block times.
inline std::vector<double> per_call(const std::vector<double>& block_s, int per_block, double unit) {
  std::vector<double> r;
  for (double s : block_s) r.push_back(s / per_block / unit);
  return r;
}

}  // namespace bench
