/*
 * Works out window rectangles that fit a display together with their frame, and keeps the last
 * rectangle and fullscreen flag in a JSON file. Loading checks every field before handing over a
 * state, and an existing file that fails is put aside. Saving does not look at the canSave result
 * of loading; honouring it is the caller's part.
 */
#include "app/window_state.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/store/files.h"
#include "platform/store/json_file.h"

using namespace tessoro::platform;

namespace {

const char* const kFileName = "window.json";

// Window coordinates far beyond any desktop are a damaged file, not a place.
constexpr int kMaxCoordinate = 1 << 16;

}  // namespace

ScreenRect FitPortrait(const ScreenRect& usable, const Borders& b) {
  const int roomW = usable.w - b.left - b.right;
  const int roomH = usable.h - b.top - b.bottom;
  // Whole multiples of 9 × 16 keep the aspect exact.
  const int unit = std::max(0, std::min(roomW / 9, roomH / 16));
  // For example, a 1920 × 1040 area with a 30 pixel title bar leaves 1920 × 1010: the unit is
  // min(213, 63) = 63, giving 567 × 1008 at x 676, y 31.
  int w = unit * 9, h = unit * 16;
  if (w < kMinWindowWidth || h < kMinWindowHeight) {
    return {usable.x + b.left, usable.y + b.top, kMinWindowWidth, kMinWindowHeight};
  }
  const int x = usable.x + b.left + (roomW - w) / 2;
  const int y = usable.y + b.top + (roomH - h) / 2;
  return {x, y, w, h};
}

bool FitsIn(const ScreenRect& c, const Borders& b, const ScreenRect& u) {
  // Edges may touch: a frame that exactly fills the usable area fits.
  return c.w >= kMinWindowWidth && c.h >= kMinWindowHeight && c.x - b.left >= u.x && c.y - b.top >= u.y &&
         c.x + c.w + b.right <= u.x + u.w && c.y + c.h + b.bottom <= u.y + u.h;
}

bool LoadWindowState(Files& files, const std::filesystem::path& dataDir, WindowState* out, bool* canSave) {
  *canSave = true;
  const std::filesystem::path file = dataDir / kFileName;
  nlohmann::json j;
  std::string fault;
  const ReadResult read = ReadJsonFile(files, file, &j, &fault);
  // No file is not a fault: canSave stays true, so a first save can create it.
  if (read == ReadResult::Missing) return false;
  // Filled field by field and copied to *out only after the last check, so a rejected file leaves
  // *out untouched.
  WindowState s;
  if (read == ReadResult::Ok) {
    // The calls are chained with &&, so the first bad key stops the rest and fault names that one.
    auto coordinate = [&](const char* key, int* v, int lo) {
      const auto it = j.find(key);
      if (it == j.end() || !it->is_number_integer()) {
        fault = std::string("has no whole number \"") + key + "\"";
        return false;
      }
      // Read wide and range-checked before narrowing: 5000000000 is refused rather than cut down
      // to some other int.
      const auto n = it->get<long long>();
      if (n < lo || n > kMaxCoordinate) {
        fault = std::string("has \"") + key + "\" " + std::to_string(n) + ", out of range";
        return false;
      }
      *v = static_cast<int>(n);
      return true;
    };
    if (!j.is_object()) {
      fault = "is not a JSON object";
    } else if (coordinate("x", &s.rect.x, -kMaxCoordinate) && coordinate("y", &s.rect.y, -kMaxCoordinate) &&
               coordinate("w", &s.rect.w, 1) && coordinate("h", &s.rect.h, 1)) {
      const auto fs = j.find("fullscreen");
      if (fs == j.end() || !fs->is_boolean()) {
        fault = "has no true or false \"fullscreen\"";
      } else {
        s.fullscreen = fs->get<bool>();
        *out = s;
        return true;
      }
    }
  }
  *canSave = KeepAsideAndLog(files, "window", file, fault, "opening the window at the size that fits").empty();
  return false;
}

bool SaveWindowState(Files& files, const std::filesystem::path& dataDir, const WindowState& s, std::string* error) {
  const nlohmann::json j{{"x", s.rect.x}, {"y", s.rect.y}, {"w", s.rect.w}, {"h", s.rect.h}, {"fullscreen", s.fullscreen}};
  return files.WriteAtomically(dataDir / kFileName, j.dump() + "\n", error);
}
