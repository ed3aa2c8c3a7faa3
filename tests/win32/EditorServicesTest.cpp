// The services the editor window offers controls: image resources, GDI text in the surface, the
// system dialogs, link opening and the module directories.

#include <gtest/gtest.h>

#include <cstring>

#include "EditorFixture.h"
#include "core/GrowBuffer.h"
#include "raster/RasterBitmap.h"

namespace
{
class EditorServicesTest : public ::testing::Test
{
protected:
  static TestBitmaps* bitmaps;
  static void SetUpTestSuite() { bitmaps = new TestBitmaps; }
  static void TearDownTestSuite() { delete bitmaps; }
  void SetUp() override { h.reset(new EditorHarness(*bitmaps)); }
  void TearDown() override { h.reset(); }
  std::unique_ptr<EditorHarness> h;
};
TestBitmaps* EditorServicesTest::bitmaps = nullptr;

const char* Text(const GrowBuffer& b)
{
  return b.Data() ? static_cast<const char*>(b.Data()) : "";
}

// Rows of the surface region that differ from `before`: the ink's vertical extent.
int InkHeight(const uint32_t* surface, const std::vector<uint32_t>& before, const IBounds& b)
{
  int top = -1, bottom = -1;
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x)
    {
      size_t i = static_cast<size_t>(y) * kPanelWidth + x;
      if ((surface[i] & 0xFFFFFFu) != (before[i] & 0xFFFFFFu))
      {
        if (top < 0)
          top = y;
        bottom = y;
      }
    }
  return top < 0 ? 0 : bottom - top + 1;
}

bool HasColour(const uint32_t* surface, const IBounds& b, uint32_t rgb)
{
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x)
      if ((surface[static_cast<size_t>(y) * kPanelWidth + x] & 0xFFFFFFu) == rgb)
        return true;
  return false;
}

// Answers the first dialog titled `title` once it appears (the modal loop runs the timer):
// optionally types `fileName` into a file dialog, then presses `button`. `seen` tells whether
// the dialog came up.
struct DialogCloser
{
  static const char* title;
  static const char* fileName;
  static int button;
  static bool seen;
  static void Arm(const char* dialogTitle, int pressed, const char* name = nullptr)
  {
    title = dialogTitle;
    button = pressed;
    fileName = name;
    seen = false;
    SetTimer(nullptr, 0, 50, Tick);
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD)
  {
    HWND dialog = FindWindowA("#32770", title);
    if (!dialog)
      return;
    seen = true;
    KillTimer(nullptr, id);
    if (fileName)
      SetDlgItemTextA(dialog, 0x47c, fileName); // the file name box of the file dialogs
    PostMessageA(dialog, WM_COMMAND, button, 0);
  }
};
const char* DialogCloser::title = nullptr;
const char* DialogCloser::fileName = nullptr;
int DialogCloser::button = IDOK;
bool DialogCloser::seen = false;
} // namespace

TEST_F(EditorServicesTest, ImageResourcesLoadByTheirNamesExtension)
{
  struct Case
  {
    int id;
    const char* name;
    int width, height; // 0: no bitmap
  } cases[] = {
    {100, "knob.png", 3, 5}, {100, "KNOB.PNG", 3, 5}, {101, "photo.jpg", 8, 4},
    {101, "photo.JPEG", 8, 4}, {100, "knob.bmp", 0, 0}, {100, "png", 0, 0},
    {102, "missing.png", 0, 0}, {101, "wrongtype.png", 0, 0},
  };
  for (const Case& c : cases)
  {
    RasterBitmap* b = h->editor->LoadImageResource(c.id, c.name);
    if (c.width == 0)
    {
      EXPECT_EQ(b, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(b->Width(), c.width) << c.name;
    EXPECT_EQ(b->Height(), c.height) << c.name;
    delete b;
  }
  // The PNG's alpha and colours come through: pixel (0, 0) is half transparent (50, 10, 200).
  RasterBitmap* png = h->editor->LoadImageResource(100, "a.png");
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->Row(0)[0], 0x80320AC8u);
  delete png;
}

TEST_F(EditorServicesTest, TextKeepsTheFirstFontButFollowsColourChanges)
{
  uint32_t* surface = h->editor->SurfacePixels();
  ASSERT_NE(surface, nullptr);
  std::vector<uint32_t> before(surface, surface + kPanelWidth * kPanelHeight);
  for (size_t i = 0; i < before.size(); ++i)
    surface[i] = before[i] = 0xFF000000u;

  ITextStyle small = {};
  strcpy(small.face, "Arial");
  small.size = 12;
  small.colour = IRgba{255, 255, 255, 255};
  ITextStyle large = small;
  large.size = 40;
  large.colour = IRgba{255, 255, 0, 0};
  const IBounds first{10, 10, 200, 80}, second{10, 100, 200, 170};
  EXPECT_TRUE(h->editor->DrawTextInBounds(small, "Hg", first));
  EXPECT_TRUE(h->editor->DrawTextInBounds(large, "Hg", second));
  int a = InkHeight(surface, before, first), b = InkHeight(surface, before, second);
  EXPECT_GT(a, 0);
  EXPECT_EQ(a, b) << "the second style's size is not used";
  EXPECT_TRUE(HasColour(surface, first, 0xFFFFFF));
  EXPECT_TRUE(HasColour(surface, second, 0xFF0000)) << "a colour change alone is followed";
  EXPECT_FALSE(HasColour(surface, second, 0xFFFFFF));

  EXPECT_TRUE(h->editor->DrawTextInBounds(large, nullptr, second)) << "null text draws nothing";
}

TEST_F(EditorServicesTest, OnlyWebLinksReachTheShell)
{
  h->Open();
  // None of these may start anything, and none asks or reports (no texts given).
  for (const char* url : {"notepad.exe", "cmd /c echo x", "file:///c:/windows/notepad.exe",
                          "C:\\windows\\notepad.exe", "", "http\x01://x", "mailto:a@b"})
    EXPECT_FALSE(h->editor->OpenLink(url, "t", nullptr, nullptr)) << url;
  EXPECT_FALSE(h->editor->OpenLink(nullptr, "t", nullptr, nullptr));
  std::string longLink = "https://example.org/" + std::string(3000, 'a');
  EXPECT_FALSE(h->editor->OpenLink(longLink.c_str(), "t", nullptr, nullptr));
}

TEST_F(EditorServicesTest, ColourPromptTitlesTheDialogAndReturnsTheChoice)
{
  IRgba colour{7, 10, 20, 30};
  EXPECT_FALSE(h->editor->AskForColour(&colour, "Pick")) << "no window, no prompt";
  h->Open();
  DialogCloser::Arm("Orvanne colour prompt", IDOK);
  EXPECT_TRUE(h->editor->AskForColour(&colour, DialogCloser::title));
  EXPECT_TRUE(DialogCloser::seen) << "the prompt is the dialog's title";
  // Accepted unchanged: the initial colour comes back, alpha untouched.
  EXPECT_EQ(colour.a, 7);
  EXPECT_EQ(colour.r, 10);
  EXPECT_EQ(colour.g, 20);
  EXPECT_EQ(colour.b, 30);
}

TEST_F(EditorServicesTest, FilePromptsAnswerTheChosenPathOrNothing)
{
  GrowBuffer file;
  file.Resize(4);
  memcpy(file.Data(), "old", 4);
  h->editor->AskForFile(&file, 1, "C:\\");
  EXPECT_STREQ(Text(file), "") << "no window, no prompt";

  h->Open();
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  std::string chosen = std::string(dir) + "orvanne-prompt-test.txt";
  DeleteFileA(chosen.c_str());
  DialogCloser::Arm("Save As", IDOK, chosen.c_str());
  h->editor->AskForFile(&file, 1, dir);
  EXPECT_TRUE(DialogCloser::seen) << "action 1 asks for a file to save to";
  EXPECT_STREQ(Text(file), chosen.c_str());

  // Cancelled: the result is empty again. A directory too long for the dialog is left out.
  DialogCloser::Arm("Open", IDCANCEL);
  std::string tooLong(300, 'x');
  h->editor->AskForFile(&file, 0, tooLong.c_str());
  EXPECT_TRUE(DialogCloser::seen) << "any other action asks for a file to open";
  EXPECT_STREQ(Text(file), "");
}

TEST_F(EditorServicesTest, ADeclinedLinkShowsNothingFurther)
{
  h->Open();
  DialogCloser::Arm("Orvanne link", IDNO);
  EXPECT_FALSE(h->editor->OpenLink("https://example.org/", "Orvanne link", "Open the site?",
                                   "Could not open"));
  EXPECT_TRUE(DialogCloser::seen) << "the confirmation came up with the title";
  // No error box follows the refusal.
  EXPECT_EQ(FindWindowA("#32770", "Orvanne link"), nullptr);
}

TEST_F(EditorServicesTest, DirectoriesEndInABackslash)
{
  char exe[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
  ASSERT_GT(n, 0u);
  *(strrchr(exe, '\\') + 1) = 0;
  GrowBuffer dir;
  h->editor->HostDirectory(&dir);
  EXPECT_STREQ(Text(dir), exe);
  // The test's module is the executable itself.
  h->editor->PluginDirectory(&dir);
  EXPECT_STREQ(Text(dir), exe);
  // A module whose name cannot be read leaves the result empty.
  IEditorWindow::ModuleDirectory(reinterpret_cast<void*>(0x10), &dir);
  EXPECT_STREQ(Text(dir), "");
}
