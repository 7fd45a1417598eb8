// The browser's entry point: the game on the page's canvas. The URL's query
// stands for the desktop's command line (?seed=N, ?lang=English, ?ads=off,
// ?system-language=zh-TW, ?frames=manual, where the game moves only by
// the console's frames once the home screen is up, ?draw=webgl, which
// draws with WebGL instead of Canvas 2D, ?text=baked, which draws text from
// the glyphs baked at build time, and ?audio=fallback, which plays
// the clips' MP3 copies as a browser without Ogg Vorbis does), and window.tessoro.command(line) answers the same
// console lines as `tessoro --headless`, one JSON reply each.
#include <emscripten.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_setup.h"
#include "app/console_commands.h"
#include "game/game_mng.h"
#include "platform/core/log.h"
#include "platform/engine/frame_driver.h"
#include "platform/render/renderer.h"
#include "platform/render/resources.h"
#include "platform/web/baked_font_rasteriser.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_input.h"
#include "platform/web/web_loop.h"
#include "platform/web/canvas2d_render_backend.h"
#include "platform/web/webgl_render_backend.h"
#include "services/ads_manager.h"

using namespace tessoro::platform;

namespace {

// clang-format off
// The query as command-line words: "?seed=7&lang=English" → --seed 7 --lang English.
EM_JS(char*, tessoro_query_words, (), {
  const words = [];
  new URLSearchParams(window.location.search).forEach(function(v, k) { words.push("--" + k, v); });
  const s = words.join("\n"), len = lengthBytesUTF8(s) + 1, p = _malloc(len);
  stringToUTF8(s, p, len);
  return p;
});

EM_JS(void, tessoro_page_says, (const char* what, const char* text), {
  const f = Module["on" + UTF8ToString(what)];
  if (f) f(UTF8ToString(text));
});
// clang-format on

struct Page {
  Options options;
  bool manual = false, webgl = false;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Renderer> renderer;
  PageCanvas* canvas = nullptr;
  std::unique_ptr<FrameDriver> driver;
  std::unique_ptr<ConsoleCommands> console;
  std::unique_ptr<WebInput> input;
  std::unique_ptr<WebLoop> loop;
  bool adsApplied = false, homeReady = false;
  std::string reply;

  void EachFrame() {
    if (!adsApplied && AdsManager::Instance()) {
      ApplyAdsOption(options, true);
      adsApplied = true;
    }
    if (!homeReady) {
      GameMng* g = GameMng::instance.get();
      if (g && g->beginView && g->beginView->activeInHierarchy() && driver->presents() > 0) {
        homeReady = true;
        log::Info("home screen ready");
        // From here on, as the headless console: only its frames move the game.
        loop->SetManual(manual);
        tessoro_page_says("HomeReady", "");
      }
    }
  }
};

// The one page: it lives until the tab closes, and the console's hook finds it here.
Page* gPage = nullptr;

// The query's words, minus ?frames=, ?draw=, ?text= and ?audio=, which the command
// line does not know.
std::vector<std::string> QueryWords(bool* manual, bool* webgl, std::string* error) {
  char* raw = tessoro_query_words();
  std::string all = raw;
  std::free(raw);
  std::vector<std::string> words;
  for (std::size_t at = 0; !all.empty() && at <= all.size();) {
    const std::size_t nl = all.find('\n', at);
    words.push_back(all.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
    if (words[i] == "--frames") {
      if (words[i + 1] != "manual" && words[i + 1] != "auto") {
        *error = "frames must be manual or auto, not \"" + words[i + 1] + "\"";
        return {};
      }
      *manual = words[i + 1] == "manual";
      continue;
    }
    if (words[i] == "--draw") {
      if (words[i + 1] != "webgl" && words[i + 1] != "2d") {
        *error = "draw must be webgl or 2d, not \"" + words[i + 1] + "\"";
        return {};
      }
      *webgl = words[i + 1] == "webgl";
      continue;
    }
    if (words[i] == "--text") {
      if (words[i + 1] != "baked" && words[i + 1] != "runtime") {
        *error = "text must be baked or runtime, not \"" + words[i + 1] + "\"";
        return {};
      }
      if (words[i + 1] == "baked") {
#ifdef TESSORO_BAKED_TEXT
        BakedFontRasteriser::Prefer();
#else
        *error = "text=baked: this page was built without baked glyphs (TESSORO_BAKE_GLYPHS)";
        return {};
#endif
      }
      continue;
    }
    if (words[i] == "--audio") {
      if (words[i + 1] != "fallback" && words[i + 1] != "auto") {
        *error = "audio must be fallback or auto, not \"" + words[i + 1] + "\"";
        return {};
      }
      if (words[i + 1] == "fallback") WebAudio::PreferFallback();
      continue;
    }
    out.push_back(words[i]);
    out.push_back(words[i + 1]);
  }
  return out;
}

bool Start(Page& page, std::string* error) {
  std::vector<std::string> words = QueryWords(&page.manual, &page.webgl, error);
  if (!error->empty()) return false;
  std::vector<char*> argv{const_cast<char*>("tessoro")};
  for (std::string& w : words) argv.push_back(w.data());
  if (!ParseOptions(static_cast<int>(argv.size()), argv.data(), page.options, error)) return false;
  // The page's own folders: the assets it packed, and the player's data
  // (kept in the browser's storage under this path; relative, as the page's
  // file system refuses to make its root again).
  page.options.assetDir = "/assets";
  page.options.dataDir = "data";
  page.engine = MakeEngine(page.options, error);
  if (!page.engine) return false;
  Engine& engine = *page.engine;
  const Vec2 design = engine.screenSize();
  // Canvas 2D by default: it costs less than WebGL where the browser draws
  // WebGL on the CPU (docs/web-drawing.md).
  std::unique_ptr<PageCanvas> backend;
  if (page.webgl) {
    auto gl = std::make_unique<WebGlRenderBackend>("#canvas", design);
    if (!gl->ok()) {
      *error = gl->error();
      return false;
    }
    backend = std::move(gl);
  } else {
    auto flat = std::make_unique<Canvas2dRenderBackend>("#canvas", design);
    if (!flat->ok()) {
      *error = "this browser gives the page no 2D canvas";
      return false;
    }
    backend = std::move(flat);
  }
  page.canvas = backend.get();
  page.renderer = std::make_unique<Renderer>(std::move(backend), engine.resources(), design);
  page.renderer->SetLetterboxSprite("bg");
  engine.AttachRenderer(page.renderer.get());
  // Images are decoded at the size the canvas shows them.
  engine.resources().SetTargetScale(page.renderer->outputScale());
  page.driver = std::make_unique<FrameDriver>(engine, SteadySeconds);
  page.console = std::make_unique<ConsoleCommands>(engine, *page.renderer, *page.driver);
  page.input = std::make_unique<WebInput>(engine, "#canvas");
  if (!engine.LoadScene(0, error)) return false;
  page.loop = std::make_unique<WebLoop>(engine, *page.driver, *page.canvas, [&page] { page.EachFrame(); });
  page.loop->Start();
  return true;
}

}  // namespace

extern "C" {

// One console line → its JSON reply (valid until the next call).
EMSCRIPTEN_KEEPALIVE const char* tessoro_command(const char* line) {
  if (!gPage || !gPage->console) return R"({"ok":false,"error":"the game is not running"})";
  gPage->reply = gPage->console->Command(line).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // What the command changed is on the canvas in this frame.
  gPage->driver->Present();
  return gPage->reply.c_str();
}

}  // extern "C"

int main() {
  gPage = new Page;
  std::string error;
  if (!Start(*gPage, &error)) {
    log::Error("{}", error);
    tessoro_page_says("Fault", error.c_str());
    return 1;
  }
  return 0;
}
