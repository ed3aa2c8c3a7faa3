#pragma once
// Driving and reading a real window as a user would (Windows only): input events for SendInput
// at screen coordinates, and the pixels a window shows. Shared by vsthost's editor mode and the
// window tests.

#include <windows.h>

#include <cstdint>

// Moves the pointer to screen pixel `p`.
INPUT PointerMoveInput(POINT p);
INPUT MouseButtonInput(bool right, bool down);

// Copies the `width` x `height` pixels at the window's top left, as its device context shows
// them, into `rgb` (0x00RRGGBB, rows top-down, `width` per row). False when the capture could not
// be made; `rgb` is then left as it was.
bool ReadWindowPixels(HWND window, int width, int height, uint32_t* rgb);
