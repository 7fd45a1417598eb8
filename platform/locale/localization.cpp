/*
 * Keeps language tables read from JSON in one process-wide State and answers text queries from it.
 * Load parses everything into locals and swaps it in only when nothing failed, then settles the
 * current language. Queries go through Lookup, which falls back to the first listed language, and
 * SubstituteImpl fills in the numbered placeholders. A change of language or data raises the
 * revision counter, and SetLanguage also writes the choice to a small file that ApplyChoice reads
 * back.
 */
#include "platform/locale/localization.h"

#include <map>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/store/posix_files.h"
#include "platform/store/json_file.h"

namespace tessoro::platform {
namespace {

using TextTable = std::map<std::string, std::string, std::less<>>;

// Load fills supported and texts together, so each listed language has a table, even if an empty
// one; Lookup relies on this. The maps use std::less<> so that a string_view can be looked up
// without building a string.
struct State {
  std::vector<std::string> supported;
  std::map<std::string, TextTable, std::less<>> texts;  // language -> key -> text
  // Empty until a Load succeeds. Load rejects empty names, so the empty value never counts as
  // usable.
  std::string current;
  std::filesystem::path choiceFile;
  std::shared_ptr<Files> choiceFiles;
  uint64_t revision = 0;
  // "<language>\n<key>" of each missing text already logged.
  std::set<std::string, std::less<>> reported;
};

// Built on first use, so a call made during static initialisation elsewhere still finds a
// constructed State.
State& S() {
  static State state;
  return state;
}

// error must not be null here; Load passes its own string and copies it out for the caller.
bool ParseJsonFile(Files& files, const std::filesystem::path& file, nlohmann::json* out, std::string* error) {
  std::string fault;
  switch (ReadJsonFile(files, file, out, &fault)) {
    case ReadResult::Missing: *error = fmt::format("{}: file not found", file.string()); return false;
    case ReadResult::Failed: *error = fmt::format("{}: {}", file.string(), fault); return false;
    case ReadResult::Ok: break;
  }
  return true;
}

// On failure the table may already hold some entries, so the caller has to discard it, as Load
// does with its local one.
bool LoadTable(Files& files, const std::filesystem::path& file, TextTable* table, std::string* error) {
  nlohmann::json root;
  if (!ParseJsonFile(files, file, &root, error)) return false;
  if (!root.is_object()) {
    *error = fmt::format("{}: expected a JSON object of key -> text, found a {}", file.string(),
                         root.type_name());
    return false;
  }
  for (const auto& [key, value] : root.items()) {
    if (!value.is_string()) {
      *error = fmt::format("{}: the text of \"{}\" is a {}, not a string", file.string(), Shorten(key),
                           value.type_name());
      return false;
    }
    table->emplace(key, value.get<std::string>());
  }
  return true;
}

bool Usable(const State& s, std::string_view name) {
  if (s.texts.find(name) == s.texts.end()) return false;
  for (const auto& n : s.supported) {
    if (n == name) return true;
  }
  return false;
}

// The remembered choice, or "" when there is none.
std::string ReadChoice(Files& files, const std::filesystem::path& file) {
  if (file.empty()) return {};
  std::string text;
  std::string why;
  // A language name is a few bytes; anything much longer is not a choice.
  const ReadResult result = files.Read(file, &text, &why, 4096);
  // A missing file is the ordinary case before any choice was made and passes silently; only a
  // failed read is logged.
  if (result == ReadResult::Failed) {
    KeepAsideAndLog(files, "locale: the language choice", file, why, "using no remembered choice");
  }
  if (result != ReadResult::Ok) return {};
  // WriteChoice ends the name with a newline, so it must be trimmed before it can match a language
  // name. Text that is all whitespace becomes empty here, which ApplyChoice takes as no choice.
  const size_t end = text.find_last_not_of(" \t\r\n");
  text.erase(end == std::string::npos ? 0 : end + 1);
  const size_t begin = text.find_first_not_of(" \t\r\n");
  text.erase(0, begin == std::string::npos ? text.size() : begin);
  return text;
}

void WriteChoice(const State& s) {
  // An empty path means that no choice is remembered. With a path set, choiceFiles is never null,
  // because SetChoiceFile assigns both.
  if (s.choiceFile.empty()) return;
  std::string why;
  if (!s.choiceFiles->WriteAtomically(s.choiceFile, s.current + "\n", &why)) {
    log::Warn("locale: cannot remember the language choice in {}: {}", s.choiceFile.string(), why);
  }
}

// Applies the remembered choice when it names a usable language.
bool ApplyChoice(State& s) {
  if (s.choiceFile.empty()) return false;
  const std::string choice = ReadChoice(*s.choiceFiles, s.choiceFile);
  if (choice.empty()) return false;
  if (!Usable(s, choice)) {
    log::Warn("locale: the remembered language \"{}\" in {} is not available; ignoring it", Shorten(choice),
              s.choiceFile.string());
    return false;
  }
  // The result is true even when the choice is already current: it tells Load that no default is
  // needed, while the revision moves only on a real change.
  if (choice != s.current) {
    s.current = choice;
    ++s.revision;
  }
  return true;
}

// The text of key in language, else (logged once per language and key) the
// first language's; null when neither has it or language is not loaded.
const std::string* Lookup(State& s, std::string_view key, std::string_view language) {
  // The returned pointer refers into the tables and holds only until the next Load or reset, so
  // callers copy or substitute from it at once.
  const auto lang = s.texts.find(language);
  if (lang == s.texts.end()) return nullptr;
  if (const auto text = lang->second.find(key); text != lang->second.end()) return &text->second;
  const std::string* fallback = nullptr;
  const std::string& base = s.supported.front();  // texts are only loaded with a list
  if (base != language) {
    const auto& table = s.texts.find(base)->second;
    if (const auto text = table.find(key); text != table.end()) fallback = &text->second;
  }
  std::string id = fmt::format("{}\n{}", language, key);
  // insert reports true only the first time, so a label that asks again on each refresh logs one
  // line. This makes even a plain text query write to the shared state.
  if (s.reported.insert(std::move(id)).second) {
    if (fallback != nullptr) {
      log::Warn("locale: {} has no text for \"{}\"; showing the {} text", language, Shorten(key), base);
    } else if (base == language) {
      log::Warn("locale: {} has no text for \"{}\"; showing none", language, Shorten(key));
    } else {
      log::Warn("locale: neither {} nor {} has a text for \"{}\"; showing none", language, base, Shorten(key));
    }
  }
  return fallback;
}

// Makes one pass and never rescans inserted text, so an argument that itself contains "{1}" stays
// literal. With the single argument "3", "{0} of {1}" gives "3 of {1}".
std::string SubstituteImpl(std::string_view pattern, const std::string* args, size_t count) {
  std::string out;
  out.reserve(pattern.size());
  size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '{') {
      // "{digits}" with an argument for the index; anything else is literal.
      size_t j = i + 1;
      size_t index = 0;
      bool tooLong = false;
      while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') {
        // At most nine digits are accumulated, so index stays below 1000000000 and cannot
        // overflow; longer runs are still skipped over to find their end.
        if (j - i > 9) tooLong = true;  // more digits than any argument list
        if (!tooLong) index = index * 10 + static_cast<size_t>(pattern[j] - '0');
        ++j;
      }
      if (j > i + 1 && j < pattern.size() && pattern[j] == '}' && !tooLong && index < count) {
        out += args[index];
        i = j + 1;
        continue;
      }
    }
    // A brace that opens no valid placeholder is copied alone and the scan resumes right after it,
    // so "{{0}" gives "{" followed by the first argument.
    out += c;
    ++i;
  }
  return out;
}

}  // namespace

bool Localization::Load(const std::filesystem::path& localeDir, std::string* error, Files* assets) {
  PosixFiles disk;
  Files& files = assets != nullptr ? *assets : disk;
  std::string why;
  auto fail = [&]() {
    if (error != nullptr) *error = why;
    return false;
  };

  const std::filesystem::path listFile = localeDir / "languages.json";
  nlohmann::json root;
  if (!ParseJsonFile(files, listFile, &root, &why)) return fail();
  const auto list = root.is_object() ? root.find("languages") : root.end();
  // The order of the tests matters: list may be dereferenced only once it is known not to be
  // end().
  if (!root.is_object() || list == root.end() || !list->is_array()) {
    why = fmt::format("{}: expected an object with a \"languages\" array", listFile.string());
    return fail();
  }
  if (list->empty()) {
    why = fmt::format("{}: the \"languages\" array is empty", listFile.string());
    return fail();
  }

  std::vector<std::string> supported;
  std::map<std::string, TextTable, std::less<>> texts;
  size_t index = 0;
  for (const auto& entry : *list) {
    const auto name = entry.is_object() ? entry.find("name") : entry.end();
    const auto file = entry.is_object() ? entry.find("file") : entry.end();
    if (!entry.is_object() || name == entry.end() || !name->is_string() ||
        name->get_ref<const std::string&>().empty() || file == entry.end() ||
        !file->is_string() || file->get_ref<const std::string&>().empty()) {
      why = fmt::format("{}: language #{} needs a non-empty \"name\" and \"file\" (strings)",
                        listFile.string(), index + 1);
      return fail();
    }
    const auto& n = name->get_ref<const std::string&>();
    const std::filesystem::path relative = file->get_ref<const std::string&>();
    // Joining an absolute path to localeDir would drop localeDir altogether.
    if (relative.is_absolute()) {
      why = fmt::format("{}: language \"{}\" names an absolute file; it must be relative to {}",
                        listFile.string(), n, localeDir.string());
      return fail();
    }
    // A second entry would put the name in supported twice, while emplace would keep only the
    // first table.
    if (texts.count(n) != 0) {
      why = fmt::format("{}: language \"{}\" is listed twice", listFile.string(), n);
      return fail();
    }
    TextTable table;
    if (!LoadTable(files, localeDir / relative, &table, &why)) return fail();
    supported.push_back(n);
    texts.emplace(n, std::move(table));
    ++index;
  }

  // Nothing can return a fault from here on; every earlier return leaves the shared state
  // untouched.
  State& s = S();
  s.supported = std::move(supported);
  s.texts = std::move(texts);
  ++s.revision;
  // The current language wins if it is still loaded, then the remembered choice, then the first in
  // the list. The revision has already gone up, since the texts may differ even under the same
  // language.
  if (!Usable(s, s.current) && !ApplyChoice(s)) s.current = s.supported.front();
  return true;
}

void Localization::SetChoiceFile(std::filesystem::path file, std::shared_ptr<Files> files) {
  State& s = S();
  s.choiceFile = std::move(file);
  s.choiceFiles = files ? std::move(files) : std::make_shared<PosixFiles>();
  // Before any data is loaded the path is only stored, and Load applies the choice later.
  // Afterwards a usable choice replaces the current language at once.
  if (!s.supported.empty()) ApplyChoice(s);
}

// Refers to the live list, whose contents change with the next Load.
const std::vector<std::string>& Localization::SupportedLanguages() { return S().supported; }

const std::string& Localization::CurrentLanguage() { return S().current; }

void Localization::SetLanguage(const std::string& name) {
  State& s = S();
  // Leaving early keeps the revision still, so labels do not refresh for nothing, and avoids
  // rewriting the file.
  if (name == s.current || !Usable(s, name)) return;
  s.current = name;
  ++s.revision;
  WriteChoice(s);
}

std::string Localization::GetText(std::string_view key, std::string_view language,
                                  bool missingReturnsKey) {
  if (const std::string* text = Lookup(S(), key, language)) return *text;
  return missingReturnsKey ? std::string(key) : std::string();
}

std::string Localization::Format(std::string_view key, std::initializer_list<std::string> args) {
  State& s = S();
  const std::string* text = Lookup(s, key, s.current);
  if (text == nullptr) return {};
  return SubstituteImpl(*text, args.begin(), args.size());
}

std::string Localization::FormatCount(std::string_view key, long long n) {
  State& s = S();
  const std::string count = std::to_string(n);
  if (n == 1) {
    // Only the language's own table: the first language's one-form must not
    // stand in for a language that has none.
    if (const auto lang = s.texts.find(s.current); lang != s.texts.end()) {
      // For the key "coins" and n = 1 this looks for "coins.One". The table is searched directly,
      // not through Lookup, so a language without that form logs no warning and goes on to the
      // plain key.
      const std::string one = std::string(key) + ".One";
      if (const auto text = lang->second.find(one); text != lang->second.end())
        return SubstituteImpl(text->second, &count, 1);
    }
  }
  return Format(key, {count});
}

std::string Localization::Substitute(std::string_view pattern,
                                     const std::vector<std::string>& args) {
  return SubstituteImpl(pattern, args.data(), args.size());
}

uint64_t Localization::Revision() { return S().revision; }

// The revision returns to 0 and the record of logged keys is emptied, so missing texts are logged
// afresh.
void Localization::ResetForTests() { S() = State{}; }

}  // namespace tessoro::platform
