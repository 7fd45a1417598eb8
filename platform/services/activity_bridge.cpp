/*
 * Turns the named call "sendEmail" into a mailto: link and hands it to `open_`, whose answer
 * becomes the result of Call; other names and wrong argument counts are logged and refused.
 */
#include "platform/services/activity_bridge.h"

#include <fmt/format.h>

#include "platform/core/log.h"

namespace tessoro::platform {

namespace {
std::string PercentEncode(std::string_view s) {
  std::string out;
  // Taken as unsigned so that a byte over 127 stays positive and gives exactly two hex digits: "é"
  // in UTF-8 becomes %C3%A9.
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~')
      out += static_cast<char>(c);
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}
}  // namespace

DesktopActivityBridge::DesktopActivityBridge(std::function<bool(std::string_view)> open) : open_(std::move(open)) {}

std::string DesktopActivityBridge::MailtoLink(const std::string& to, const std::string& subject, const std::string& body) {
  std::string addr;
  // The address part keeps '@'; everything else is encoded.
  for (char c : to) addr += c == '@' ? std::string("@") : PercentEncode(std::string_view(&c, 1));
  return fmt::format("mailto:{}?subject={}&body={}", addr, PercentEncode(subject), PercentEncode(body));
}

bool DesktopActivityBridge::Call(std::string_view method, const std::vector<std::string>& args) {
  if (method == "sendEmail") {
    if (args.size() != 3) {
      log::Error("activity: sendEmail needs subject, body and recipient, got {} arguments", args.size());
      return false;
    }
    // The arguments come as subject, body, recipient, while MailtoLink takes the recipient first.
    const std::string link = MailtoLink(args[2], args[0], args[1]);
    return open_(link);
  }
  log::Error("activity: no method \"{}\"", method);
  return false;
}

}  // namespace tessoro::platform
