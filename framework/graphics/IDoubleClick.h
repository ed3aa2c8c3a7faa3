#pragma once
// Double clicks for window systems that report only presses (X11): a second left press soon
// after the first and close to it, by the rule desktops use.

#include <cstdint>

class IDoubleClick
{
public:
  static constexpr uint32_t kIntervalMs = 400;
  // How far the second press may land from the first, in each direction.
  static constexpr int kSlop = 2;

  // A left press at (x, y) at `timeMs` (a wrapping millisecond clock): true when it completes a
  // double click. The press after a double click starts a new pair.
  bool Press(int x, int y, uint32_t timeMs);
  // Forgets the last press (another button was pressed, the pointer left, the window closed).
  void Reset() { mArmed = false; }

private:
  bool mArmed = false;
  int mX = 0;
  int mY = 0;
  uint32_t mTime = 0;
};
