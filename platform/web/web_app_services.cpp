/*
 * Answers the application's questions to the browser through small JavaScript functions, whose
 * integers and strings the methods turn into C++ values. An address must pass IsOpenableURL before
 * it reaches the page.
 */
#include "platform/web/web_app_services.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

#include "platform/app/application.h"
#include "platform/core/log.h"

// clang-format off
EM_JS(int, tessoro_app_open, (const char* address), {
  const url = UTF8ToString(address);
  if (url.toLowerCase().startsWith("mailto:")) {
    // Setting the location reports no outcome, so a mail address counts as opened.
    window.location.href = url;
    return 1;
  }
  const tab = window.open(url, "_blank");
  if (!tab) return 0;
  tab.opener = null;  // the page it opens gets no handle on the game
  return 1;
});

// Only an explicit false means offline; a browser that leaves onLine undefined counts as online.
EM_JS(int, tessoro_app_online, (), {
  return navigator.onLine === false ? 0 : 1;
});

// A string the caller frees.
EM_JS(char*, tessoro_app_language, (), {
  const tags = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ""];
  const tag = String(tags[0] || "");
  const size = lengthBytesUTF8(tag) + 1;
  const out = _malloc(size);
  stringToUTF8(tag, out, size);
  return out;
});
// clang-format on

namespace tessoro::platform {

bool WebAppServices::OpenUrl(std::string_view url) {
  if (!IsOpenableURL(url)) {
    log::Warn("app: not opening an address that is not http, https or mailto");
    return false;
  }
  // A string_view need not end in a null byte, which UTF8ToString looks for, so the address is
  // copied first.
  const std::string address(url);
  if (tessoro_app_open(address.c_str()) == 0) {
    log::Warn("app: the browser blocked the tab for {} (it opens only shortly after a tap)", address);
    return false;
  }
  return true;
}

bool WebAppServices::Online() { return tessoro_app_online() != 0; }

std::string WebAppServices::SystemLanguage() {
  // The page allocated this string with _malloc, hence free as the deleter. The result is copied
  // out before tag releases it; with no language known it is empty.
  const std::unique_ptr<char, decltype(&std::free)> tag(tessoro_app_language(), &std::free);
  return tag ? std::string(tag.get()) : std::string();
}

}  // namespace tessoro::platform
