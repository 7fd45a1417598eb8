// The page's frame loop: requestAnimationFrame through the same frame
// driver as the desktop (real time, uncapped; a frame drawn only when it
// changed). The canvas follows its size on the page, and the picture is
// drawn again for a new size or a restored context; a hidden tab pauses
// the game as the application-pause call does and commits the settings,
// and so does leaving the page.
#pragma once

#include <emscripten/html5.h>

#include <functional>

namespace tessoro::platform {

class Engine;
class FrameDriver;
class PageCanvas;

class WebLoop {
 public:
  // `eachFrame` runs after every animation frame.
  WebLoop(Engine& engine, FrameDriver& driver, PageCanvas& canvas, std::function<void()> eachFrame);
  ~WebLoop();
  WebLoop(const WebLoop&) = delete;
  WebLoop& operator=(const WebLoop&) = delete;
  // Runs the loop from the next animation frame on; returns at once.
  void Start();
  // The page is going away: what is not saved yet, now.
  void PageHidden();
  // Manual: the game moves only by the console's frames (a test's
  // deterministic run); each animation frame only shows what they drew.
  void SetManual(bool manual) { manual_ = manual; }

 private:
  static void Tick(void* self);
  static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self);

  Engine& engine_;
  FrameDriver& driver_;
  PageCanvas& canvas_;
  bool manual_ = false;
  std::function<void()> eachFrame_;
  bool paused_ = false;
};

}  // namespace tessoro::platform
