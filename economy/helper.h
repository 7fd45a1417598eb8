// Maps the device's system language to one of the game's two languages.
#pragma once

#include <string>
#include <string_view>

namespace Common {

class Helper {
 public:
  // "Chinese(Simplified)" for any Chinese system language (simplified and
  // traditional alike), "English" for everything else.
  static std::string LoadSystemLanguage();
  // The same mapping for a given language tag ("zh-TW", "ja", "").
  static std::string LanguageForTag(std::string_view tag);
  // Replaces what the platform reports (console option, tests); "" clears it.
  static void OverrideSystemLanguage(std::string tag);
};

}  // namespace Common
