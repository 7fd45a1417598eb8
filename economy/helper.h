// Maps the device's system language to one of the game's two languages.
#pragma once

#include <string>
#include <string_view>

namespace tessoro::platform {
class AppServices;
}

namespace Common {

class Helper {
 public:
  // "Chinese(Simplified)" for any Chinese system language (simplified and
  // traditional alike), "English" for everything else.
  static std::string LoadSystemLanguage(tessoro::platform::AppServices& app);
  // The same mapping for a given language tag ("zh-TW", "ja", "").
  static std::string LanguageForTag(std::string_view tag);
};

}  // namespace Common
