/*
 * Pairs left presses into double clicks by comparing each press with the one before.
 */
#include "graphics/IDoubleClick.h"

#include <cstdlib>

bool IDoubleClick::Press(int x, int y, uint32_t timeMs)
{
  // The unsigned difference stays correct when the clock wraps between the presses.
  const bool second = mArmed && timeMs - mTime <= kIntervalMs && abs(x - mX) <= kSlop &&
                      abs(y - mY) <= kSlop;
  mArmed = !second;
  mX = x;
  mY = y;
  mTime = timeMs;
  return second;
}
