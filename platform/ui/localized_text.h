// Keeps a Text label showing the current language's text of a key.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/object.h"

namespace tessoro::platform {

class LocalizedText : public Component {
 public:
  std::string key;
  void Bind(Fields& f) override;
  void OnEnable() override { Refresh(); }
  void LateUpdate() override { Refresh(); }

 private:
  void Refresh();
  std::uint64_t seen_ = ~0ull;
  std::string shownKey_;
};

}  // namespace tessoro::platform
