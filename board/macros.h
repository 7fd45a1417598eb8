// Game-wide constants: board geometry, tool price base and the settings-store keys.
#pragma once

#include <cstdint>

namespace Common {

struct Macros {
  // Board geometry, in pixels unless noted.
  static constexpr float kCubeSize = 90.0f;
  static constexpr float kCubeSpace = 17.5f;
  static constexpr int32_t kPixelsPerUnit = 100;
  static constexpr float kMergeAnimWidth = 272.0f;
  static constexpr float kMergeAnimHeight = 462.0f;
  // Distance between neighbouring cell centres in world units (1.075).
  static constexpr float kCellPitch = (kCubeSize + kCubeSpace) / static_cast<float>(kPixelsPerUnit);

  // First price of the delete and bomb tools; doubles with each use in a game.
  static constexpr int32_t kDeleteCubesStartCost = 250;

  // Keys of the settings store.
  static constexpr const char* kUserSettingsNormalScore = "normal_hiscore";
  static constexpr const char* kUserSettingsInvisibleScore = "invisible_hiscore";
  static constexpr const char* kUserSettingsTimeScore = "time_hiscore";
  static constexpr const char* kUserSettingsCoins = "coins";
  static constexpr const char* kUserSettingsMusic = "music";
  static constexpr const char* kUserSettingsRemovedAd = "remove_ad";
  static constexpr const char* kUserSettingsDoubleCoins = "double_coins";
};

}  // namespace Common
