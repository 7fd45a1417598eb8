// How the game opens a link (the store page, the rating prompt's, a mail).
// The engine owns one: the window's starts the desktop's opener, a headless
// run's only records what it was asked to open.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessoro::platform {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // False (and a log line) when the address is refused or cannot be opened.
  virtual bool Open(std::string_view url) = 0;
};

// OpenURL: xdg-open in a child process.
class DesktopUrlOpener : public UrlOpener {
 public:
  bool Open(std::string_view url) override;
};

// Takes what the desktop's would take, and starts no program.
class RecordingUrlOpener : public UrlOpener {
 public:
  bool Open(std::string_view url) override;
  const std::vector<std::string>& opened() const { return opened_; }

 private:
  std::vector<std::string> opened_;
};

}  // namespace tessoro::platform
