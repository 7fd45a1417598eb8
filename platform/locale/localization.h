#pragma once
// The localisation service: texts by key in the supported languages.
//
// localeDir/languages.json lists the languages in order:
//   {"languages": [{"name": "English", "file": "en.json"}, ...]}
// and each language file is a flat JSON object of key -> text.
//
// Class-wide, main thread only (Load may run on a loader thread while
// nothing else uses the service).

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessoro::platform {

class Files;

class Localization {
 public:
  Localization() = delete;

  // Reads the language list and every language file. All or nothing: on any
  // fault returns false, *error (when given) names the file and the fault,
  // and the service keeps what it had. On success the current language stays
  // if the new data still has it; otherwise the remembered choice is used
  // when it is usable, else the first language.
  // The files are read through assets, the disk when none is given.
  static bool Load(const std::filesystem::path& localeDir, std::string* error, Files* assets = nullptr);

  // The small file in which the service remembers the chosen language. When
  // data is loaded and the file names a usable language, it becomes current.
  // It is read and written through files (kept for as long as the file is
  // the choice's), the disk when none is given.
  static void SetChoiceFile(std::filesystem::path file, std::shared_ptr<Files> files = nullptr);

  // Language names in the order of languages.json.
  static const std::vector<std::string>& SupportedLanguages();
  // Empty until data is loaded.
  static const std::string& CurrentLanguage();

  // Ignored when name is already current or not a loaded, supported
  // language. Otherwise switches, bumps Revision() and writes the choice file.
  static void SetLanguage(const std::string& name);

  // The text of key in language. A key the language lacks gives the first
  // language's text, and is logged once per language and key. When the
  // language is not loaded or no language has the key: the key itself if
  // missingReturnsKey, else "".
  static std::string GetText(std::string_view key, std::string_view language,
                             bool missingReturnsKey);

  // The current language's text of key with {0}, {1} ... replaced by args.
  // A placeholder whose index has no argument, and any other brace, stays as
  // written. A missing key falls back as in GetText, else gives "".
  static std::string Format(std::string_view key, std::initializer_list<std::string> args = {});

  // A text about a count: {0} is n. For exactly one, the current language's
  // own "<key>.One" is used where it has one (English "1 coin"); a language
  // without the distinction (Chinese) simply has no such key.
  static std::string FormatCount(std::string_view key, long long n);

  // Substitution alone, for texts that do not come from the data.
  static std::string Substitute(std::string_view pattern, const std::vector<std::string>& args);

  // Changes on every language switch and every successful Load, so labels
  // can tell when to refresh.
  static uint64_t Revision();

  static void ResetForTests();
};

}  // namespace tessoro::platform
