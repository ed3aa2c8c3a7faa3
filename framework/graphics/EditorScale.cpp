/*
 * Turns requests for a panel size into one of the fixed percentages and remembers who chose it.
 * The Offer methods check the percentage and then go through Take, which alone changes mPercent
 * and mChooser. Player and host replace each other freely, so the later one shows.
 */
#include "graphics/EditorScale.h"

#include <cmath>

int SnapScalePercent(double factor)
{
  // Written as a negated comparison so that NaN is rejected too.
  if (!(factor > 0.0) || !std::isfinite(factor))
    return 0;
  int best = kScalePercents[0];
  double bestDistance = std::fabs(factor * 100.0 - best);
  for (int percent : kScalePercents)
  {
    const double distance = std::fabs(factor * 100.0 - percent);
    // Equal distances keep the later, larger size.
    if (distance <= bestDistance)
    {
      best = percent;
      bestDistance = distance;
    }
  }
  return best;
}

bool IsScalePercent(int percent) { return ScaleIndex(percent) >= 0; }

int ScaleIndex(int percent)
{
  for (int i = 0; i < kScaleCount; ++i)
    if (kScalePercents[i] == percent)
      return i;
  return -1;
}

int ScaledPixels(int units, int percent)
{
  // Adding 50 before a floor division by 100 rounds half up: 3 units at 150 give 500 and so 5,
  // while -3 give -400 and so -4.
  const int64_t scaled = int64_t(units) * percent + 50;
  // Floor division, so that negative positions round the same way as positive ones.
  return int(scaled >= 0 ? scaled / 100 : -((-scaled + 99) / 100));
}

bool EditorScale::Take(int percent, ScaleChooser chooser)
{
  const bool changed = percent != mPercent;
  mPercent = percent;
  // Recorded even when the size stays the same, so a player confirming the current size still
  // shuts out later screen offers.
  mChooser = chooser;
  return changed;
}

bool EditorScale::TakeUnlessChosen(int percent, ScaleChooser chooser)
{
  if (!IsScalePercent(percent) || mChooser == ScaleChooser::FromPlayer || mChooser == ScaleChooser::FromHost)
    return false;
  return Take(percent, chooser);
}

bool EditorScale::OfferScreen(int percent)
{
  return TakeUnlessChosen(percent, ScaleChooser::FromScreen);
}

bool EditorScale::OfferPlayer(int percent)
{
  if (!IsScalePercent(percent))
    return false;
  mPlayer = percent;
  return Take(percent, ScaleChooser::FromPlayer);
}

bool EditorScale::OfferPlayerDefault(int percent)
{
  // Leaves mPlayer alone, so PlayerPercent does not report the default as a choice.
  return TakeUnlessChosen(percent, ScaleChooser::FromPlayer);
}

bool EditorScale::OfferHost(int percent)
{
  if (!IsScalePercent(percent))
    return false;
  return Take(percent, ScaleChooser::FromHost);
}
