#pragma once
// Plain records shared by the editor model, the drawing layer, the controls and the window.

#include <cstdint>

// A rectangle in editor pixels, right and bottom exclusive. All zeros is the one empty
// rectangle: (5, 5, 5, 5) is a point-sized rectangle that still takes part in meets and unions,
// which is what lets a zero-sized region grow by union without being swallowed.
struct IBounds
{
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  constexpr IBounds() = default;
  constexpr IBounds(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

  constexpr int32_t Width() const { return right - left; }
  constexpr int32_t Height() const { return bottom - top; }

  constexpr bool Empty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }

  // Deliberately not symmetric: a rectangle touching this one along this one's right or bottom
  // edge meets it, so that neighbouring controls repaint together.
  constexpr bool Meets(const IBounds& other) const
  {
    return !Empty() && !other.Empty() && right >= other.left && left < other.right &&
           bottom >= other.top && top < other.bottom;
  }

  constexpr IBounds Intersection(const IBounds& other) const
  {
    if (!Meets(other))
      return IBounds();
    return IBounds(left > other.left ? left : other.left, top > other.top ? top : other.top,
                   right < other.right ? right : other.right,
                   bottom < other.bottom ? bottom : other.bottom);
  }

  constexpr IBounds Union(const IBounds& other) const
  {
    if (Empty())
      return other;
    if (other.Empty())
      return *this;
    return IBounds(left < other.left ? left : other.left, top < other.top ? top : other.top,
                   right > other.right ? right : other.right,
                   bottom > other.bottom ? bottom : other.bottom);
  }

  constexpr bool Contains(int32_t x, int32_t y) const
  {
    return !Empty() && left <= x && x < right && top <= y && y < bottom;
  }

  constexpr bool operator==(const IBounds& o) const
  {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  constexpr bool operator!=(const IBounds& o) const { return !(*this == o); }
};

// Buttons and modifier keys at the time of a pointer event, as the window layer saw them.
struct IMouseState
{
  bool left = false;
  bool right = false;
  bool shift = false;
  bool control = false;
  bool alt = false;
};

// A colour, each channel meant to lie in 0..255. Packing keeps only the low 8 bits of each.
struct IRgba
{
  int32_t a = 255;
  int32_t r = 0;
  int32_t g = 0;
  int32_t b = 0;

  constexpr IRgba() = default;
  constexpr IRgba(int32_t alpha, int32_t red, int32_t green, int32_t blue)
      : a(alpha), r(red), g(green), b(blue) {}

  constexpr uint32_t Pack() const
  {
    return (uint32_t(a & 0xFF) << 24) | (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) |
           uint32_t(b & 0xFF);
  }
  static constexpr IRgba Unpack(uint32_t p)
  {
    return IRgba(int32_t((p >> 24) & 0xFF), int32_t((p >> 16) & 0xFF), int32_t((p >> 8) & 0xFF),
                 int32_t(p & 0xFF));
  }

  constexpr bool operator==(const IRgba& o) const
  {
    return a == o.a && r == o.r && g == o.g && b == o.b;
  }
  constexpr bool operator!=(const IRgba& o) const { return !(*this == o); }
};

enum IBlendKind : int32_t
{
  BlendAlpha = 0,
  BlendOpaque = 1,
  BlendAdditive = 2,
  BlendDodge = 3
};

struct IBlendMode
{
  int32_t kind = BlendAlpha;
  float weight = 1.0f;

  constexpr IBlendMode() = default;
  constexpr IBlendMode(int32_t k, float w) : kind(k), weight(w) {}

  // A missing blend means alpha at full weight, and kinds outside 1..3 behave as alpha.
  static constexpr IBlendKind KindOf(const IBlendMode* mode)
  {
    return (mode && mode->kind >= BlendOpaque && mode->kind <= BlendDodge) ? IBlendKind(mode->kind)
                                                                           : BlendAlpha;
  }
  static constexpr float WeightOf(const IBlendMode* mode) { return mode ? mode->weight : 1.0f; }
};

class RasterBitmap; // the raster kit's bitmap (framework/raster/RasterBitmap.h)

// A decoded image as controls hold it: copies share the pixels, which belong to the bitmap cache.
// The frames of a film strip are stacked vertically, frame 1 on top.
struct IBitmapRef
{
  RasterBitmap* bitmap = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t frames = 1;

  constexpr IBitmapRef() = default;
  constexpr IBitmapRef(RasterBitmap* bm, int32_t w, int32_t h, int32_t n)
      : bitmap(bm), width(w), height(h), frames(n) {}

  // Height of one frame, truncated; a strip claiming no frames counts as one picture.
  constexpr int32_t FrameHeight() const { return frames > 0 ? height / frames : height; }
};

enum ITextStyleKind : int32_t
{
  TextNormal = 0,
  TextBold = 1,
  TextItalic = 2
};

enum ITextAlign : int32_t
{
  TextAlignLeft = 0,
  TextAlignCentre = 1,
  TextAlignRight = 2
};

// How the window draws a text: face, height in pixels, colour (alpha ignored), weight or slant,
// alignment and an angle in whole degrees counter-clockwise.
struct ITextStyle
{
  char face[32] = "Arial";
  int32_t size = 14;
  IRgba colour = IRgba(255, 0, 0, 0);
  int32_t style = TextNormal;
  int32_t align = TextAlignCentre;
  int32_t orientation = 0;
};
