// What the fuzz targets share: one scratch folder per process, and the
// input written to a file there, since most readers take a path.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/core/engine.h"

namespace tessoro::fuzz {

inline const std::filesystem::path& ScratchDir() {
  static const std::filesystem::path dir = [] {
    std::string name = (std::filesystem::temp_directory_path() / "tessoro-fuzz-XXXXXX").string();
    if (!::mkdtemp(name.data())) std::abort();
    return std::filesystem::path(name);
  }();
  return dir;
}

// An empty folder inside the scratch folder, emptied again on every call:
// readers move bad files aside, and what one input leaves must not change
// what the next one sees.
inline std::filesystem::path FreshDir(std::string_view name) {
  const auto dir = ScratchDir() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

inline std::string_view AsText(const uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// One engine over the game's assets for the whole run, its data folder
// named by the target; built on first use.
inline tessoro::platform::Engine& SharedEngine(std::string_view dataDirName) {
  static tessoro::platform::Engine* engine = [&] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    tessoro::platform::EngineConfig c;
    c.assetDir = TESSORO_ASSET_DIR;
    c.dataDir = FreshDir(dataDirName);
    c.seed = 1;
    return new tessoro::platform::Engine(c);
  }();
  return *engine;
}

}  // namespace tessoro::fuzz
