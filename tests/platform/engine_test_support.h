// What the engine tests share: a scratch data folder and an engine set-up
// over the game's own assets.
#pragma once

#include <filesystem>

#include "platform/core/engine.h"
#include "platform/render/sdl_font_rasteriser.h"
#include "platform/render/sdl_image_decoder.h"
#include "service_test_support.h"

namespace tessoro::platform::testing {

inline EngineConfig Config(const std::filesystem::path& data) {
  EngineConfig c;
  c.assetDir = TESSORO_ASSET_DIR;
  c.dataDir = data;
  c.seed = 1;
  c.images = std::make_shared<SdlImageDecoder>();
  c.fonts = std::make_shared<SdlFontRasteriser>();
  return c;
}

}  // namespace tessoro::platform::testing
