/*
 * Finds, loads and draws with one font face at a time. Measuring, line height and drawing all go
 * through Select, which reuses the loaded face or asks fontconfig for a file and FreeType to open
 * it. Draw then splits the text at newlines, places each line and passes it to DrawLine, which
 * blends glyph coverage into the bitmap. The current face is shared state, so DrawLine relies on
 * Draw having selected the style first.
 */
#include "x11/FreeTypeText.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

#include "core/TextCopy.h"
#include "raster/RasterBitmap.h"

// Everything here stays null until Select first needs it, and the destructor releases only what
// was made.
struct FreeTypeText::Fonts
{
  // A configuration of our own: the host's process may use fontconfig's current one too, and
  // ours goes with the editor instead of staying behind when the library is unloaded.
  FcConfig* config = nullptr;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // What `face` was loaded for.
  char name[32] = {};
  int weight = -1;
  int size = 0;
};

namespace
{
int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Over-composites `colour` at coverage `cover` (0..255) onto the pixel.
uint32_t Blend(uint32_t dst, const IRgba& colour, int cover)
{
  const int a = cover;
  const int ia = 255 - a;
  const int dr = (dst >> 16) & 0xFF, dg = (dst >> 8) & 0xFF, db = dst & 0xFF, da = dst >> 24;
  const int r = (Clamp255(colour.r) * a + dr * ia + 127) / 255;
  const int g = (Clamp255(colour.g) * a + dg * ia + 127) / 255;
  const int b = (Clamp255(colour.b) * a + db * ia + 127) / 255;
  const int outA = a + (da * ia + 127) / 255;
  return (uint32_t(outA) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}
} // namespace

FreeTypeText::FreeTypeText() : mFonts(new Fonts) {}

FreeTypeText::~FreeTypeText()
{
  // The face goes before the library, because FT_Done_FreeType also destroys the faces still open
  // in it and a later FT_Done_Face would free it twice.
  if (mFonts->face)
    FT_Done_Face(mFonts->face);
  if (mFonts->library)
    FT_Done_FreeType(mFonts->library);
  if (mFonts->config)
    FcConfigDestroy(mFonts->config);
  delete mFonts;
}

bool FreeTypeText::Select(const ITextStyle& style)
{
  Fonts& f = *mFonts;
  const int weight = style.style == TextBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
  const int size = style.size > 0 ? style.size : 1;
  char name[32];
  CopyBounded(name, sizeof name, style.face);
  if (f.face && f.weight == weight && !strcmp(f.name, name))
  {
    // Another size needs no new font search, only a rescale of the open face. If that fails,
    // f.size keeps its old value and the answer is false.
    if (f.size != size && FT_Set_Pixel_Sizes(f.face, 0, FT_UInt(size)) == 0)
      f.size = size;
    return f.size == size;
  }
  if (!f.library && FT_Init_FreeType(&f.library) != 0)
  {
    f.library = nullptr;
    return false;
  }
  if (!f.config && !(f.config = FcInitLoadConfigAndFonts()))
    return false;

  FcPattern* pattern = FcPatternCreate();
  if (!pattern)
    return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
  FcPatternAddInteger(pattern, FC_WEIGHT, weight);
  FcPatternAddInteger(pattern, FC_SLANT, style.style == TextItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // The substitutions must run before the match: they add the configured aliases and the defaults
  // that FcFontMatch expects in the pattern.
  FcConfigSubstitute(f.config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(f.config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match)
    return false;
  FcChar8* file = nullptr;
  int index = 0;
  FT_Face face = nullptr;
  // `file` points into `match`, so the pattern is destroyed only after FT_New_Face has used the
  // name.
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
  {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    if (FT_New_Face(f.library, reinterpret_cast<const char*>(file), index, &face) != 0)
      face = nullptr;
  }
  FcPatternDestroy(match);
  if (!face || FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)) != 0)
  {
    if (face)
      FT_Done_Face(face);
    return false;
  }
  // The old face is dropped only once the new one is open and sized, so a failed load leaves the
  // earlier face and its description in agreement.
  if (f.face)
    FT_Done_Face(f.face);
  f.face = face;
  CopyBounded(f.name, sizeof f.name, name);
  f.weight = weight;
  f.size = size;
  return true;
}

int FreeTypeText::LineHeight(const ITextStyle& style)
{
  if (!Select(style))
    return 0;
  // FreeType gives metrics in 1/64 pixel, and the shift by 6 turns them into whole pixels.
  return static_cast<int>(mFonts->face->size->metrics.height >> 6);
}

int FreeTypeText::Measure(const ITextStyle& style, const char* text, int length)
{
  if (!text || !Select(style))
    return 0;
  FT_Face face = mFonts->face;
  // Advances are summed in 1/64 pixel and cut to pixels once at the end: three glyphs of 7.5
  // pixels make 1440 / 64 = 22, where cutting each one first would give 21. A character that fails
  // to load adds nothing, just as DrawLine skips it.
  long width = 0;
  for (int i = 0; i < length; ++i)
    if (FT_Load_Char(face, static_cast<unsigned char>(text[i]), FT_LOAD_DEFAULT) == 0)
      width += face->glyph->advance.x;
  return static_cast<int>(width >> 6);
}

void FreeTypeText::DrawLine(RasterBitmap& target, const IBounds& clip, const IRgba& colour,
                            const char* text, int length, int x, int baseline)
{
  FT_Face face = mFonts->face;
  // The pen also runs in 1/64 pixel, so fractions of an advance carry over to the next glyph.
  long pen = long(x) * 64;
  for (int i = 0; i < length; ++i)
  {
    if (FT_Load_Char(face, static_cast<unsigned char>(text[i]), FT_LOAD_RENDER) != 0)
      continue;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    const int left = int(pen >> 6) + g->bitmap_left;
    // bitmap_top counts upwards from the baseline while rows count downwards, hence the
    // subtraction.
    const int top = baseline - g->bitmap_top;
    // Only 8-bit coverage can be blended here; a glyph in another pixel mode is not drawn, but the
    // pen still moves past it.
    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
    {
      for (unsigned row = 0; row < bm.rows; ++row)
      {
        const int y = top + int(row);
        if (y < clip.top || y >= clip.bottom)
          continue;
        uint32_t* dst = target.Row(y);
        // The cast to long keeps the product signed, as FreeType's pitch may be negative.
        const unsigned char* src = bm.buffer + long(row) * bm.pitch;
        for (unsigned col = 0; col < bm.width; ++col)
        {
          const int px = left + int(col);
          if (px >= clip.left && px < clip.right && src[col])
            dst[px] = Blend(dst[px], colour, src[col]);
        }
      }
    }
    pen += g->advance.x;
  }
}

bool FreeTypeText::Draw(RasterBitmap& target, const IBounds& clipTo, const ITextStyle& style,
                        const char* text, const IBounds& bounds)
{
  if (!text)
    return true;
  if (!Select(style))
    return false;
  // Clipping to the bitmap as well is what keeps DrawLine's row and column writes inside its
  // memory.
  const IBounds clip = clipTo.Intersection(IBounds(0, 0, target.Width(), target.Height()));
  if (clip.Empty())
    return true;
  FT_Face face = mFonts->face;
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  const int lineHeight = static_cast<int>(face->size->metrics.height >> 6);
  int top = bounds.top;
  for (const char* line = text;;)
  {
    const char* end = strchr(line, '\n');
    const int length = end ? int(end - line) : int(strlen(line));
    int x = bounds.left;
    if (style.align == TextAlignCentre || style.align == TextAlignRight)
    {
      // With bounds 100 wide and a line of 40, room is 60, so the line starts 30 in when centred
      // and 60 in when right-aligned. A line that is too wide makes room negative and starts left
      // of the bounds, where the clip cuts it.
      const int room = bounds.Width() - Measure(style, line, length);
      x += style.align == TextAlignCentre ? room / 2 : room;
    }
    DrawLine(target, clip, style.colour, line, length, x, top + ascender);
    if (!end)
      break;
    line = end + 1;
    top += lineHeight;
  }
  return true;
}
