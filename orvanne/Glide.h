#pragma once
// A value the chain uses that follows its target through two one-pole stages in series: a step
// becomes an S-curve whose slope is continuous as well, so a host's changes between blocks leave
// no corner in the sound. Close enough to count as there, it lands exactly on the target, and a
// static setting runs with exactly the value the parameter gives.

#include <cmath>

struct Glide
{
  // Below this distance from the target in both stages (in the value's own units: parameter
  // units, or the output gain, at most 0.06) what is left is far below the chain's noise floor.
  static constexpr double kArrival = 1e-9;

  double target = 0.0;
  double first = 0.0;
  double value = 0.0;

  bool Moving() const { return value != target || first != target; }
  void Snap() { first = value = target; }
  void Snap(double v)
  {
    target = v;
    Snap();
  }
  // One frame; `k` is the stages' share of the distance per frame.
  void Advance(double k)
  {
    first += k * (target - first);
    value += k * (first - value);
    if (std::fabs(first - target) <= kArrival && std::fabs(value - target) <= kArrival)
      Snap();
  }
};
