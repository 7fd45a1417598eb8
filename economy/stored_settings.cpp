/*
 * Fills in missing settings from one table of keys and defaults, leaving the values already stored
 * as they are.
 */
#include "economy/stored_settings.h"

#include <cstdint>
#include <utility>

#include "board/macros.h"
#include "platform/store/settings_store.h"

namespace economy {

void ApplyStoredSettingsDefaults(tessoro::platform::SettingsStore& store) {
  using Common::Macros;
  const std::pair<const char*, int32_t> defaults[] = {
      {Macros::kUserSettingsMusic, 1},        {Macros::kUserSettingsRemovedAd, 0},
      {Macros::kUserSettingsDoubleCoins, 0},  {Macros::kUserSettingsCoins, 1000},
      {Macros::kUserSettingsNormalScore, 0},  {Macros::kUserSettingsInvisibleScore, 0},
      {Macros::kUserSettingsTimeScore, 0},
  };
  // Tests for the key and not its value, so a stored 0 for music is not turned back to 1.
  for (auto& [key, value] : defaults)
    if (!store.HasKey(key)) store.SetInt(key, value);
  store.Save();
}

}  // namespace economy
