// The host's audio and automation threads change parameters while the editor opens, idles and
// closes on a user-interface thread of its own, as in Ardour: run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "EditorHostKit.h"

namespace x11test
{
namespace
{
TEST(X11EditorThreaded, HostThreadsChangeParametersWhileTheEditorIdlesOnItsOwnThread)
{
  TestDisplay display;
  ASSERT_NE(display.get(), nullptr);
  HostWindow w(display.get(), 10, 10);
  Instance p;
  AEffect* e = p.Effect();
  ASSERT_NE(e, nullptr);

  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    std::vector<float> in(2 * 64, 0.1f), out(2 * 64);
    float* ins[2] = {in.data(), in.data() + 64};
    float* outs[2] = {out.data(), out.data() + 64};
    for (int n = 0; !stop; ++n)
    {
      e->setParameter(e, 1, float(n % 100) / 100.0f);
      e->processReplacing(e, ins, outs, 64);
      ++blocks;
    }
  });
  std::thread automation([&] {
    for (int n = 0; !stop; ++n)
    {
      e->setParameter(e, 0, float(n % 37) / 36.0f);
      e->setParameter(e, 4, float(n % 2));
      (void)e->getParameter(e, 3);
    }
  });

  // Each round idles the editor until the host's threads have changed parameters under it for
  // a while, however slowly a loaded machine runs either side.
  int opened = 0, idledAlongside = 0;
  std::thread ui([&] {
    for (int round = 0; round < 3; ++round)
    {
      if (!p.Open(w.id()))
        continue;
      ++opened;
      const int from = blocks;
      int idles = 0;
      if (::WaitUntil([&] { return idles >= 40 && blocks >= from + 10; }, [&] {
            p.Idle();
            ++idles;
          }))
        ++idledAlongside;
      p.Close();
    }
  });
  ui.join();
  stop = true;
  audio.join();
  automation.join();
  EXPECT_EQ(opened, 3);
  EXPECT_EQ(idledAlongside, 3);
  EXPECT_EQ(w.Editor(), 0u);
}
} // namespace
} // namespace x11test
