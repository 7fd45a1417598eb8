#include "economy/helper.h"

#include <cctype>

#include "platform/app/application.h"

namespace Common {

std::string Helper::LanguageForTag(std::string_view tag) {
  const std::string norm = tessoro::platform::NormalizeLocaleTag(tag);
  std::string lang = norm.substr(0, norm.find('-'));
  for (auto& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Chinese by its two- and three-letter codes ("chi" is the bibliographic
  // one) and by the Chinese languages a device may name instead (Mandarin,
  // Cantonese, Wu, Min, Hakka, Gan, Xiang, Jin, literary Chinese); all of
  // them, Traditional script or not, get the one Chinese we have.
  static constexpr std::string_view kChinese[] = {"zh",  "zho", "chi", "cmn", "yue", "wuu", "nan", "cdo", "cpx",
                                                  "mnp", "czo", "hak", "gan", "hsn", "cjy", "czh", "lzh"};
  for (std::string_view c : kChinese)
    if (lang == c) return "Chinese(Simplified)";
  // Any language written in Simplified Chinese script reads our Chinese texts.
  if (norm.find("-Hans") != std::string::npos) return "Chinese(Simplified)";
  return "English";
}

std::string Helper::LoadSystemLanguage(tessoro::platform::AppServices& app) {
  return LanguageForTag(app.SystemLanguage());
}

}  // namespace Common
