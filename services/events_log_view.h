// The analytics events on screen: F3 (the console's "key events") shows and
// hides a strip at the top listing the latest events the game sent, newest
// first, so whoever plays can watch them go out. It takes no pointer input:
// the game plays on beneath it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace tessoro::platform {
class Text;
}

class EventsLogView : public tessoro::platform::Component {
 public:
  void Bind(tessoro::platform::Fields& f) override;
  void Update() override;
  bool NeedsFrames() const override;

  bool shown() const;
  // What the rows say now, top to bottom; empty rows left out.
  std::vector<std::string> Rows() const;

 private:
  void Show(bool on);
  void Refresh();
  std::uint64_t Sent() const;

  tessoro::platform::ObjectRef panel_;
  tessoro::platform::Ref<tessoro::platform::Text> count_;
  std::vector<tessoro::platform::Ref<tessoro::platform::Text>> rows_;
  tessoro::platform::Color designColor_, businessColor_;
  std::uint64_t shownSent_ = 0;
};
