#pragma once
// Text drawn into raster bitmaps with a real font: fontconfig finds the face closest to the one
// asked for (any installed sans serif stands in for "Arial"), FreeType renders its glyphs as
// coverage, which is blended in the text colour. Texts are bytes read as Latin-1. One object per
// editor, used on its user-interface thread.

#include <cstdint>

#include "graphics/IBounds.h"

class RasterBitmap;

class FreeTypeText
{
public:
  FreeTypeText();
  ~FreeTypeText();
  FreeTypeText(const FreeTypeText&) = delete;
  FreeTypeText& operator=(const FreeTypeText&) = delete;

  // Lines from the top of `bounds`, each aligned left, centred or right within it as the style
  // says; clipped to `clip` and the bitmap. False when no font could be loaded.
  bool Draw(RasterBitmap& target, const IBounds& clip, const ITextStyle& style, const char* text,
            const IBounds& bounds);
  // Advance width of one line in pixels (0 without a font).
  int Measure(const ITextStyle& style, const char* text, int length);
  // Distance from one line's top to the next.
  int LineHeight(const ITextStyle& style);

private:
  bool Select(const ITextStyle& style);
  void DrawLine(RasterBitmap& target, const IBounds& clip, const IRgba& colour, const char* text,
                int length, int x, int baseline);

  struct Fonts;
  Fonts* mFonts;
};
