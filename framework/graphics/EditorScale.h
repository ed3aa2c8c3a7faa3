#pragma once
// The panel's sizes and who decides which one shows. An editor is laid out in units of its size at
// 100 %; at 150 % and 200 % every position and size is multiplied and rounded half up to a whole
// pixel (ScaledPixels), the same rule the artwork generator paints by.
//
// Three parties may ask for a size: the screen (its resolution, when the window opens), the
// player (the size menu, the instance's saved state, the per-user default) and the host (a scale
// hint). The player's choice beats the screen; a host hint beats both until the player chooses
// again.

#include <cstdint>

constexpr int kScalePercents[] = {100, 150, 200};
constexpr int kScaleCount = 3;

// The size nearest to `factor` (1.0 is 100 %), ties going to the larger; 0 for a factor that is
// not a positive number.
int SnapScalePercent(double factor);
// Whether `percent` is one of the sizes, and its place in kScalePercents (-1 for none).
bool IsScalePercent(int percent);
int ScaleIndex(int percent);
// `units` of the 100 % layout at `percent`, rounded half up.
int ScaledPixels(int units, int percent);

enum class ScaleChooser : int32_t
{
  Nobody = 0,
  FromScreen = 1,
  FromPlayer = 2,
  FromHost = 3,
};

class EditorScale
{
public:
  int Percent() const { return mPercent; }
  ScaleChooser ChosenBy() const { return mChooser; }
  // The player's choice for this instance, 0 while the player has made none.
  int PlayerPercent() const { return mPlayer; }

  // Each answers whether the size changed. A size that is not one of the three is ignored.
  bool OfferScreen(int percent);
  bool OfferPlayer(int percent);
  bool OfferHost(int percent);
  // The player's default for new instances (the settings file): it beats the screen like a
  // choice, but is no choice made for this instance.
  bool OfferPlayerDefault(int percent);

private:
  bool Take(int percent, ScaleChooser chooser);
  // A size that applies only while neither the player nor the host has chosen one.
  bool TakeUnlessChosen(int percent, ScaleChooser chooser);

  int mPercent = 100;
  int mPlayer = 0;
  ScaleChooser mChooser = ScaleChooser::Nobody;
};
