// The bridge to the game's Android activity: named calls with string
// arguments. On the desktop the one call the game makes, "sendEmail"
// (subject, body, recipient), opens the mail program through a mailto: link.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessoro::platform {

class ActivityBridge {
 public:
  virtual ~ActivityBridge() = default;
  // False (and a log line) when the method is unknown or its arguments wrong.
  virtual bool Call(std::string_view method, const std::vector<std::string>& args) = 0;
};

class DesktopActivityBridge : public ActivityBridge {
 public:
  // Links go to `open` (the engine's application services).
  explicit DesktopActivityBridge(std::function<bool(std::string_view)> open);
  bool Call(std::string_view method, const std::vector<std::string>& args) override;
  // The mailto: link for a message (percent-encoded).
  static std::string MailtoLink(const std::string& to, const std::string& subject, const std::string& body);

 private:
  std::function<bool(std::string_view)> open_;
};

}  // namespace tessoro::platform
