// Base type of the framework's messages. The game defines messages on it;
// there is no bus here because nothing sends them yet.
#pragma once

namespace tessoro::platform {

struct Message {
  virtual ~Message() = default;
};

}  // namespace tessoro::platform
