/*
 * Shows the editor's panel inside a host's window and turns X events into calls on the editor.
 * Open connects, makes the canvas and the entry box and paints once; after that Idle drains the
 * queue through Dispatch and lets Tick do at most one piece of work. User input to the box only
 * records a state, which a later step of Tick carries out. One box serves both value entry and the
 * size menu, with mMenuOpen telling which, and mWindowExists says whether there is still a window
 * to draw on or destroy.
 */
#include "x11/X11Window.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstring>

#include "controls/IControl.h"
#include "core/IParameter.h"
#include "graphics/EditorScale.h"
#include "graphics/EditorTick.h"
#include "graphics/IGraphicsBase.h"
#include "x11/X11ErrorTrap.h"
#include "x11/X11ScreenScale.h"

namespace
{
constexpr long kPanelEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                              PointerMotionMask | LeaveWindowMask | KeyPressMask |
                              StructureNotifyMask;

// The Windows editor's key numbers, for the same keys.
int KeyNumber(KeySym k)
{
  switch (k)
  {
  case XK_space: return 0;
  case XK_Up: return 1;
  case XK_Down: return 2;
  case XK_Left: return 3;
  case XK_Right: return 4;
  case XK_KP_Multiply: return 24;
  case XK_KP_Add: return 25;
  case XK_KP_Separator: return 26;
  case XK_KP_Subtract: return 27;
  case XK_KP_Decimal: return 28;
  case XK_KP_Divide: return 29;
  default: break;
  }
  // Digits follow their value: 3 gives 5 + 3 = 8.
  if (k >= XK_0 && k <= XK_9)
    return 5 + static_cast<int>(k - XK_0);
  if (k >= XK_a && k <= XK_z)
    return 15 + static_cast<int>(k - XK_a);
  // Capitals get the numbers of the small letters, so Shift or Caps Lock changes nothing: c and C
  // both give 17.
  if (k >= XK_A && k <= XK_Z)
    return 15 + static_cast<int>(k - XK_A);
  // Keypad 1-9 and F1-F11 share the letters' numbers, as on Windows.
  if (k >= XK_KP_1 && k <= XK_KP_9)
    return 15 + static_cast<int>(k - XK_KP_1);
  // F11 gives 40, the same as Z and the highest number here; F12 has none.
  if (k >= XK_F1 && k <= XK_F11)
    return 30 + static_cast<int>(k - XK_F1);
  // No number: OnKey drops the key.
  return -1;
}

IMouseState StateFrom(unsigned int modifiers)
{
  IMouseState s;
  s.left = (modifiers & Button1Mask) != 0;
  s.right = (modifiers & Button3Mask) != 0;
  s.shift = (modifiers & ShiftMask) != 0;
  s.control = (modifiers & ControlMask) != 0;
  s.alt = (modifiers & Mod1Mask) != 0;
  return s;
}

unsigned int ButtonMask(unsigned int button)
{
  // Other buttons give 0, which leaves a modifier mask unchanged when it is added or removed.
  return button == Button1 ? Button1Mask : button == Button3 ? Button3Mask : 0;
}
} // namespace

X11Window::X11Window(IGraphicsBase& editor, FreeTypeText& text) : mEditor(editor), mText(text) {}

X11Window::~X11Window() { Close(); }

bool X11Window::Open(unsigned long parent)
{
  if (mDisplay || !parent || !mEditor.SurfacePixels())
    return false;
  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay)
    return false;
  // The screen's size is known before the window is made, so it opens at that size.
  mEditor.OfferScreenScale(X11ScreenScalePercent(mDisplay));
  bool ok;
  {
    X11ErrorTrap trap(mDisplay);
    // A parent that does not exist makes the call fail with an error the trap absorbs. An
    // InputOnly window exists but cannot hold a child that shows a picture, so it is refused too.
    ok = XGetWindowAttributes(mDisplay, parent, &mParentAttributes) && !trap.Failed() &&
         mParentAttributes.c_class == InputOutput;
    if (ok)
    {
      ok = mCanvas.Create(mDisplay, parent, mParentAttributes, 0, 0, mEditor.Width(),
                          mEditor.Height(), kPanelEvents);
      // Recorded even when Create failed, so that Close knows whether there is a window to
      // destroy. It must also be set before the first paint, since Present copies nothing while it
      // is false.
      mWindowExists = mCanvas.Handle() != 0;
    }
    if (ok)
    {
      mBox = new X11EntryBox(mDisplay, mText);
      mBox->SetScale(mEditor.ScalePercent());
      mMenuOpen = false;
      mEntry.End();
      mDoubleClick.Reset();
      // Painted now, not on the first idle: some hosts idle rarely or never.
      mEditor.MarkAllDirty();
      mEditor.DrawRegion(IBounds(0, 0, mEditor.Width(), mEditor.Height()));
      ok = !trap.Failed();
    }
  }
  // Close runs only after the block, because the trap's destructor needs the connection that Close
  // ends.
  if (!ok)
    Close();
  return ok;
}

void X11Window::Close()
{
  if (!mDisplay)
    return;
  {
    X11ErrorTrap trap(mDisplay);
    if (mBox)
    {
      // The server destroys child windows with their parent, so after the host's window has gone
      // the box may only drop its handle.
      if (mWindowExists)
        mBox->DestroyBox();
      else
        mBox->Forget();
    }
    // The box is a child of the canvas window and goes before it.
    mCanvas.Destroy(mWindowExists);
  }
  delete mBox;
  mBox = nullptr;
  mEntry.End();
  mMenuOpen = false;
  mWindowExists = false;
  mHovering = false;
  XCloseDisplay(mDisplay);
  mDisplay = nullptr;
}

void X11Window::ForgetWindow()
{
  // The connection stays open, so IsOpen still answers true and Idle goes on draining events;
  // Close is what ends it.
  mWindowExists = false;
  if (mBox)
    mBox->Forget();
  mEntry.End();
  mMenuOpen = false;
}

void X11Window::Resize()
{
  if (!mDisplay || !mWindowExists)
    return;
  X11ErrorTrap trap(mDisplay);
  if (mBox)
  {
    // The old box cannot answer any more, so both the value entry and the menu end with it below.
    // The new percentage counts for the next box opened.
    mBox->DestroyBox();
    mBox->SetScale(mEditor.ScalePercent());
  }
  mEntry.End();
  mMenuOpen = false;
  mCanvas.Resize(mEditor.Width(), mEditor.Height());
}

void X11Window::Idle()
{
  if (!mDisplay)
    return;
  X11ErrorTrap trap(mDisplay);
  // XNextEvent blocks on an empty queue, so the loop asks before each read and never holds up the
  // host.
  while (XPending(mDisplay))
  {
    XEvent event;
    XNextEvent(mDisplay, &event);
    Dispatch(event);
  }
  // Tested after the queue is drained, because a DestroyNotify in it may just have ended the
  // window.
  if (mWindowExists)
    Tick();
  // An error here (the trap syncs on leaving) is one of our windows going with the host's
  // between the events we read and the requests we sent; the DestroyNotify that follows ends the
  // window on the next idle.
}

void X11Window::Present(const IBounds& region)
{
  if (mDisplay && mWindowExists)
    mCanvas.Present(mEditor.SurfacePixels(), mEditor.Width(), region);
}

void X11Window::Tick()
{
  // The menu goes first and holds back everything else: until it is answered no size is applied
  // and no dirty control painted. RunMenuRequest makes up for that with a full redraw.
  if (mMenuOpen)
  {
    RunMenuRequest();
    return;
  }
  // A size asked for while the window is open is built here, on the window's thread.
  if (mEditor.ApplyPendingScale())
  {
    mEditor.DrawRegion(IBounds(0, 0, mEditor.Width(), mEditor.Height()));
    return;
  }
  IBounds dirty;
  switch (PlanTick(mEditor, mEntry, ValueEntryOpen(), dirty))
  {
  case TickWork::ValueEntry:
    // The box needs no null test: once Open has succeeded, it exists for as long as mWindowExists
    // is true.
    RunValueEntryRequest(mEntry, *mBox);
    break;
  case TickWork::Paint:
    mEditor.DrawRegion(dirty);
    break;
  case TickWork::Rest:
    break;
  }
}

void X11Window::Dispatch(XEvent& event)
{
  const Window panel = mCanvas.Handle();
  // Events of the panel and the box share one queue and are told apart by window; 0 stands for a
  // closed box.
  const Window box = mBox ? mBox->Handle() : 0;
  switch (event.type)
  {
  case DestroyNotify:
    if (event.xdestroywindow.window == panel)
      ForgetWindow();
    break;
  case ButtonPress:
    if (box && event.xbutton.window == box)
    {
      // Other buttons and the wheel over the box end here without effect.
      if (event.xbutton.button == Button1)
        SetBoxState(mBox->Press(event.xbutton.x, event.xbutton.y));
    }
    else if (event.xbutton.window == panel)
      OnPress(event.xbutton);
    break;
  case ButtonRelease:
    if (event.xbutton.window == panel)
      OnRelease(event.xbutton);
    break;
  case MotionNotify:
    if (event.xmotion.window == panel)
      OnMotion(event.xmotion);
    break;
  case LeaveNotify:
    // The editor is told once, and only if a hover was reported since the last time.
    if (event.xcrossing.window == panel && mHovering)
    {
      mHovering = false;
      mEditor.PointerLeft();
    }
    break;
  case KeyPress:
    // The window is not compared, since OnKey decides by whether the box is open, not by which
    // window got the key.
    OnKey(event.xkey);
    break;
  default:
    // Expose needs nothing: the server paints exposed parts from the window's background.
    break;
  }
}

void X11Window::OnPress(const XButtonEvent& e)
{
  // X reports the buttons as they were before the event, so a first left press arrives without
  // Button1Mask and the button has to be added.
  const IMouseState held = StateFrom(e.state | ButtonMask(e.button));
  if (e.button == Button4 || e.button == Button5)
  {
    // One notch of the wheel is one press of button 4 (away from the user) or 5.
    if (!ValueEntryOpen())
      mEditor.PointerWheel(e.x, e.y, StateFrom(e.state), e.button == Button4 ? 1 : -1);
    return;
  }
  if (e.button != Button1 && e.button != Button3)
    return;
  if (ValueEntryOpen())
  {
    // A press anywhere on the panel outside the box takes the box away unchanged.
    SetBoxState(EntryCancel);
    // The press that closed the box must not count as the first half of a double click.
    mDoubleClick.Reset();
    return;
  }
  // X grabs the pointer for us from the press to the release, so the drag goes on outside the
  // panel and the release comes back here.
  if (e.button == Button1 && mDoubleClick.Press(e.x, e.y, static_cast<uint32_t>(e.time)))
  {
    // The second press arrives as a double click only, without a PointerDown of its own.
    mEditor.PointerDoubleClick(e.x, e.y, held);
    return;
  }
  // A right press between two left ones breaks the pair.
  if (e.button != Button1)
    mDoubleClick.Reset();
  mEditor.PointerDown(e.x, e.y, held);
}

void X11Window::OnRelease(const XButtonEvent& e)
{
  if (e.button != Button1 && e.button != Button3)
    return;
  // The state still holds the button being let go, so it is taken out: releasing the only held
  // button reports none.
  mEditor.PointerUp(e.x, e.y, StateFrom(e.state & ~ButtonMask(e.button)));
}

void X11Window::OnMotion(const XMotionEvent& e)
{
  const IMouseState state = StateFrom(e.state);
  // With no button held it is a hover. PointerHover stands before the || so that it runs on each
  // such move, while mHovering, once true, stays so until the pointer leaves.
  if (state.left || state.right)
    mEditor.PointerDrag(e.x, e.y, state);
  else
    mHovering = mEditor.PointerHover(e.x, e.y, state) || mHovering;
}

void X11Window::OnKey(XKeyEvent& e)
{
  char typed[8] = {};
  KeySym key = NoSymbol;
  const int n = XLookupString(&e, typed, sizeof typed, &key, nullptr);
  if (ValueEntryOpen())
  {
    // An open box takes each key, so typing a value does not reach the editor as key presses. The
    // length goes along because XLookupString does not terminate the text.
    SetBoxState(mBox->Key(key, typed, n > 0 ? n : 0));
    return;
  }
  const int number = KeyNumber(key);
  if (number >= 0)
    mEditor.KeyPressed(e.x, e.y, number);
}

void X11Window::OpenValueEntry(IControl* control, IParameter* parameter)
{
  // Begin stands last, so an entry is begun only when the box can open; from here on a failure has
  // to End it.
  if (!mDisplay || !mWindowExists || !mBox || mBox->IsOpen() || !mEntry.Begin(control, parameter))
    return;
  const IBounds& rect = control->GetRect();
  char text[IValueEntry::kTextSize];
  mEntry.CurrentText(text);

  X11ErrorTrap trap(mDisplay);
  bool opened;
  const int n = parameter->ValueTextCount();
  if (n > 0)
  {
    const char* items[X11EntryBox::kMaxItems];
    // A parameter with 100 texts shows its first 64, the room the box has.
    const int count = n < X11EntryBox::kMaxItems ? n : X11EntryBox::kMaxItems;
    size_t longest = 0;
    int selected = -1;
    for (int i = 0; i < count; ++i)
    {
      const char* t = parameter->ValueTextFor(i);
      items[i] = t ? t : "";
      if (strlen(items[i]) > longest)
        longest = strlen(items[i]);
      // With equal texts the last match is selected; with no match among those listed it stays -1,
      // nothing selected.
      if (!strcmp(items[i], text))
        selected = i;
    }
    // The list's height is that of one entry times the count: five entries of 18 ask for 90.
    const IBounds at = ValueListBounds(rect, longest, mBox->ItemHeight() * count, mEditor.ScalePercent());
    opened = mBox->OpenList(mCanvas.Handle(), mParentAttributes, at, items, count, selected);
  }
  else
  {
    opened = mBox->OpenField(mCanvas.Handle(), mParentAttributes,
                             ValueFieldBounds(rect, mEditor.ScalePercent()), text);
  }
  // The box can report success before the server has refused a request, so Failed syncs to find
  // out.
  if (!opened || trap.Failed())
  {
    mBox->DestroyBox();
    mEntry.End();
    return;
  }
  mEntry.SetState(EntryEditing);
}

void X11Window::SetBoxState(ValueEntryState state)
{
  // Both users of the box give the same answers; this keeps a menu choice from being committed as
  // a parameter value.
  if (mMenuOpen)
    mMenuState = state;
  else
    mEntry.SetState(state);
}

void X11Window::OpenScaleMenu(int x, int y)
{
  if (!mDisplay || !mWindowExists || !mBox || mBox->IsOpen())
    return;
  const IBounds at = ScaleMenuBounds(x, y, mEditor.Width(), mEditor.Height(),
                                     mBox->ItemHeight() * kScaleCount, mEditor.ScalePercent());

  X11ErrorTrap trap(mDisplay);
  if (!mBox->OpenList(mCanvas.Handle(), mParentAttributes, at, kScaleMenuTexts, kScaleCount,
                      ScaleIndex(mEditor.ScalePercent())) ||
      trap.Failed())
  {
    // mMenuOpen is still false here, so a failed menu leaves no state to undo.
    mBox->DestroyBox();
    return;
  }
  mMenuOpen = true;
  mMenuState = EntryEditing;
}

void X11Window::RunMenuRequest()
{
  // No answer yet: the list stays up and the next idle asks again.
  if (mMenuState == EntryEditing)
    return;
  char text[IValueEntry::kTextSize] = {};
  // Read before the box is destroyed, because the picked size is known only by its text.
  mBox->GetBoxText(text, sizeof text);
  mBox->DestroyBox();
  mMenuOpen = false;
  // Kept before the state is reset; after a cancel the text is ignored and the size stays.
  const bool picked = mMenuState == EntryCommit;
  mMenuState = EntryIdle;
  if (picked)
    mEditor.ChooseScaleFromMenu(ScaleMenuPercent(text));
  // The panel under the list shows again, at the new size if one was picked.
  mEditor.ApplyPendingScale();
  // Done whether or not a size was applied, which also paints the controls that became dirty while
  // the list held back the ticks.
  mEditor.MarkAllDirty();
  mEditor.DrawRegion(IBounds(0, 0, mEditor.Width(), mEditor.Height()));
}
