// The locale folder: languages.json and a language file. An input with a
// NUL byte is both files (the list before it, "xx.json" after it); one
// without is a language file under a fixed list. When the data loads,
// every key of the file is looked up and formatted.
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_support.h"
#include "platform/locale/localization.h"

using tessoro::platform::Localization;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view in = tessoro::fuzz::AsText(data, size);
  const auto dir = tessoro::fuzz::FreshDir("locale");
  std::string_view list = R"({"languages": [{"name": "English", "file": "xx.json"}]})";
  std::string_view language = in;
  if (const auto nul = in.find('\0'); nul != std::string_view::npos) {
    list = in.substr(0, nul);
    language = in.substr(nul + 1);
  }
  tessoro::fuzz::WriteBytes(dir / "languages.json", list);
  tessoro::fuzz::WriteBytes(dir / "xx.json", language);
  Localization::ResetForTests();
  std::string error;
  if (!Localization::Load(dir, &error)) return 0;
  for (const auto& name : Localization::SupportedLanguages()) Localization::SetLanguage(name);
  // The file loaded, so it is a flat object the plain parser can read too.
  const auto keys = nlohmann::json::parse(language, nullptr, false);
  if (!keys.is_object()) return 0;
  for (const auto& [key, text] : keys.items()) {
    Localization::GetText(key, Localization::CurrentLanguage(), true);
    Localization::Format(key, {"1", "two"});
  }
  return 0;
}
