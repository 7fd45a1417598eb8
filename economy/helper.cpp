#include "economy/helper.h"

#include <cctype>
#include <optional>

#include "platform/app/application.h"

namespace Common {

namespace {
std::optional<std::string>& Override() {
  static std::optional<std::string> tag;
  return tag;
}
}  // namespace

std::string Helper::LanguageForTag(std::string_view tag) {
  const std::string norm = tessoro::platform::NormalizeLocaleTag(tag);
  std::string lang = norm.substr(0, norm.find('-'));
  for (auto& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lang == "zh" ? "Chinese(Simplified)" : "English";
}

std::string Helper::LoadSystemLanguage() {
  const auto& o = Override();
  return LanguageForTag(o ? *o : tessoro::platform::SystemLanguage());
}

void Helper::OverrideSystemLanguage(std::string tag) {
  if (tag.empty()) Override().reset();
  else Override() = std::move(tag);
}

}  // namespace Common
