// Makes the game's component types known to scene data by name.
#pragma once

namespace tessoro::platform {
class ComponentRegistry;
}

void RegisterGameComponents(tessoro::platform::ComponentRegistry& reg);
