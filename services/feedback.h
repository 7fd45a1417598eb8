// Feedback by e-mail through the game's activity, and the game's store page.
#pragma once

#include <string>

namespace tessoro::platform {
class Engine;
}

namespace Common {

class Feedback {
 public:
  // False when the activity could not send it (the failure is logged there).
  static bool SendEmail(tessoro::platform::Engine& engine, const std::string& subject, const std::string& body,
                        const std::string& to);
};

class Rate {
 public:
  // False when nothing could be opened.
  static bool OpenRateView(tessoro::platform::Engine& engine);
  static std::string RateViewAddress(tessoro::platform::Engine& engine);
};

}  // namespace Common
