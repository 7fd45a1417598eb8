// The seven stored integers: their defaults, written at every start-up.
#pragma once

namespace tessoro::platform {
class SettingsStore;
}

namespace economy {

// Sets every missing key to its default, then saves the store (also when
// nothing was missing).
void ApplyStoredSettingsDefaults(tessoro::platform::SettingsStore& store);

}  // namespace economy
