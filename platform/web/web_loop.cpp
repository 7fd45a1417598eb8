#include "platform/web/web_loop.h"

#include <emscripten.h>

#include "platform/core/engine.h"
#include "platform/engine/frame_driver.h"
#include "platform/render/renderer.h"
#include "platform/render/resources.h"
#include "platform/store/settings_store.h"
#include "platform/web/web_input.h"
#include "platform/web/page_canvas.h"

namespace tessoro::platform {

namespace {

// clang-format off
EM_JS(void, tessoro_on_pagehide, (int fn, void* data), {
  const call = (typeof getWasmTableEntry !== "undefined") ? getWasmTableEntry(fn) : wasmTable.get(fn);
  window.addEventListener("pagehide", () => call(data));
});
// clang-format on

void Hidden(void* loop) { static_cast<WebLoop*>(loop)->PageHidden(); }

}  // namespace

WebLoop::WebLoop(Engine& engine, FrameDriver& driver, PageCanvas& canvas, std::function<void()> eachFrame)
    : engine_(engine), driver_(driver), canvas_(canvas), eachFrame_(std::move(eachFrame)) {
  emscripten_set_visibilitychange_callback(this, true, OnVisibility);
  tessoro_on_pagehide(FunctionIndex(Hidden), this);
  canvas_.OnRestored([this] {
    // The textures went with the old context: made again from the files.
    engine_.resources().DropTextures();
    if (Renderer* renderer = engine_.renderer()) renderer->Invalidate();
    driver_.Invalidate();
  });
}

WebLoop::~WebLoop() {
  canvas_.OnRestored(nullptr);
  emscripten_set_visibilitychange_callback(nullptr, true, nullptr);
  emscripten_cancel_main_loop();
}

void WebLoop::Start() { emscripten_set_main_loop_arg(Tick, this, 0, false); }

void WebLoop::Tick(void* self) {
  auto& loop = *static_cast<WebLoop*>(self);
  // Without a context nothing can be drawn: the game waits, as in a hidden tab.
  if (loop.canvas_.lost()) return;
  if (loop.canvas_.FitToPage()) {
    Renderer* renderer = loop.engine_.renderer();
    // A new size: images decoded and text drawn for it, the picture whole.
    if (renderer) {
      renderer->Invalidate();
      loop.engine_.resources().SetTargetScale(renderer->outputScale());
    }
    loop.driver_.Invalidate();
  }
  // Manual: what the console's frames changed is drawn here, and nothing moves.
  if (loop.manual_) loop.driver_.Present();
  else loop.driver_.Pump();
  if (loop.eachFrame_) loop.eachFrame_();
}

void WebLoop::PageHidden() { engine_.store().CommitIfDirty(); }

EM_BOOL WebLoop::OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
  auto& loop = *static_cast<WebLoop*>(self);
  const bool hidden = e->hidden != 0;
  if (hidden == loop.paused_) return EM_FALSE;
  loop.paused_ = hidden;
  loop.engine_.SendPause(hidden);
  if (hidden) loop.PageHidden();
  else loop.driver_.Invalidate();
  return EM_FALSE;
}

}  // namespace tessoro::platform
