#pragma once
// Window tests wait for the state they need, never for a fixed time: on a loaded machine a timer
// tick, a repaint or an injected click can take many times longer than usual to arrive, and a
// test that sleeps "long enough" then races the machine's load. The bound below only stops a
// test whose state never comes (a real fault); it is far beyond any delay seen under full load.

#include <chrono>

// How long a window test waits for a state before it counts the state as never reached.
constexpr std::chrono::milliseconds kWindowPatience{20000};

// Runs `step` (which dispatches the window system's pending events, waiting briefly for new ones
// when there are none) until `condition` holds. Answers whether it held within `patience`.
template <class Condition, class Step>
bool WaitUntil(Condition condition, Step step,
               std::chrono::milliseconds patience = kWindowPatience)
{
  const auto end = std::chrono::steady_clock::now() + patience;
  while (!condition())
  {
    if (std::chrono::steady_clock::now() > end)
      return false;
    step();
  }
  return true;
}
