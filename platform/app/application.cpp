/*
 * Turns POSIX-style locale names into hyphenated tags, filters the addresses an opener may take,
 * and stores the language override. The parsing works on the given text alone and asks nothing of
 * the device. The character helpers compare ASCII ranges directly, so results do not shift with
 * the process's C locale.
 */
#include "platform/app/application.h"

namespace tessoro::platform {
namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// True for empty input, so NormalizeLocaleTag checks a part's length as well.
bool AllOf(std::string_view s, bool (*pred)(char)) {
  for (char c : s) {
    if (!pred(c)) return false;
  }
  return true;
}

bool IsAlnum(char c) { return IsAlpha(c) || IsDigit(c); }

}  // namespace

std::string NormalizeLocaleTag(std::string_view tag) {
  // Drop the codeset and modifier: "zh_CN.UTF-8@euro" -> "zh_CN".
  const size_t cut = tag.find_first_of(".@");
  if (cut != std::string_view::npos) tag = tag.substr(0, cut);
  // Tested after the cut, so "C.UTF-8" also comes out as "".
  if (tag == "C" || tag == "POSIX") return {};

  std::string out;
  bool first = true;
  while (true) {
    const size_t sep = tag.find_first_of("_-");
    const std::string_view part = tag.substr(0, sep);
    if (first) {
      if (part.size() < 2 || part.size() > 3 || !AllOf(part, IsAlpha)) return {};
      for (char c : part) out += Lower(c);
      first = false;
    } else {
      // A malformed later part ends the tag but keeps what is already built: "en_US_" gives
      // "en-US".
      if (part.empty() || part.size() > 8 || !AllOf(part, IsAlnum)) break;
      out += '-';
      if (part.size() == 4 && AllOf(part, IsAlpha)) {  // script: "Hans"
        out += Upper(part[0]);
        for (char c : part.substr(1)) out += Lower(c);
      } else if (part.size() == 2 && AllOf(part, IsAlpha)) {  // region: "CN"
        for (char c : part) out += Upper(c);
      } else {  // numeric region or variant
        for (char c : part) out += Lower(c);
      }
    }
    if (sep == std::string_view::npos) break;
    tag = tag.substr(sep + 1);
  }
  return out;
}

bool IsOpenableURL(std::string_view url) {
  auto startsWith = [&](std::string_view scheme) {
    if (url.size() <= scheme.size()) return false;  // something must follow
    for (size_t i = 0; i < scheme.size(); ++i) {
      if (Lower(url[i]) != scheme[i]) return false;
    }
    return true;
  };
  if (!startsWith("http://") && !startsWith("https://") && !startsWith("mailto:")) return false;
  for (char c : url) {
    // Where plain char is signed, bytes from 0x80 up would be negative and be refused as control
    // characters; unsigned, they pass.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
  }
  return true;
}

void Application::OverrideSystemLanguage(std::string tag) {
  // Resetting, rather than storing "", lets the device's own language show through again.
  if (tag.empty()) language_.reset();
  else language_ = std::move(tag);
}

}  // namespace tessoro::platform
