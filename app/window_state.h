// Where the desktop window opens: the largest 9:16 portrait window that fits
// the display's usable area, or the size, place and fullscreen state the
// player left it in (kept in window.json in the data folder, apart from the
// game's settings) when that still fits.
#pragma once

#include <filesystem>
#include <string>

namespace tessoro::platform {
class Files;
}

struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const ScreenRect&) const = default;
};

// What the window manager adds around the client area.
struct Borders {
  int top = 0, left = 0, bottom = 0, right = 0;
};

// The largest client area of 9:16 whose frame fits in `usable`, centred in
// it, never below the window's minimum size (270 × 480); a screen too small
// for even that gets the minimum at the usable area's corner.
ScreenRect FitPortrait(const ScreenRect& usable, const Borders& borders);

// Whether a client area with its frame lies wholly inside `usable`.
bool FitsIn(const ScreenRect& client, const Borders& borders, const ScreenRect& usable);

struct WindowState {
  ScreenRect rect;  // the client area in windowed mode
  bool fullscreen = false;
};

inline constexpr int kMinWindowWidth = 270;
inline constexpr int kMinWindowHeight = 480;

// Reads window.json in dataDir. False when there is none or it cannot be
// used; a file that cannot be used is kept aside with one log line and
// *canSave turns false if it could not be moved.
bool LoadWindowState(tessoro::platform::Files& files, const std::filesystem::path& dataDir, WindowState* out, bool* canSave);

// Replaces window.json atomically; false with the reason in *error.
bool SaveWindowState(tessoro::platform::Files& files, const std::filesystem::path& dataDir, const WindowState& s, std::string* error);
