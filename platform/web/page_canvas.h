// What the page's frame loop needs of the canvas's drawing backend, beside
// the renderer's interface: the backing store follows the page, and a lost
// context (a GPU reset) comes back.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/core/math.h"
#include "platform/render/render_backend.h"

namespace tessoro::platform {

class PageCanvas : public RenderBackend {
 public:
  // The canvas's drawing buffer follows its size on the page (CSS pixels
  // times the device's pixel ratio, capped at twice the design); true when
  // it changed.
  virtual bool FitToPage() = 0;
  // The context is lost: nothing can be drawn until the browser restores it.
  virtual bool lost() const = 0;
  // Called when the context came back: every texture made before is gone
  // and must be made again, and the picture drawn whole.
  virtual void OnRestored(std::function<void()> f) = 0;
};

// The backing store for the canvas named by `canvas` showing `design`:
// its CSS size times the device's pixel ratio, but no more than twice the
// design (the art's own size), the page's shape kept.
void BackingSize(const std::string& canvas, Vec2 design, int* w, int* h);

// Top-down RGBA rows as a PNG file.
bool WritePng(const std::filesystem::path& file, const unsigned char* rgba, int w, int h, std::string* error);

}  // namespace tessoro::platform
