#include "platform/services/analytics.h"

#include <chrono>
#include <random>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/store/files.h"

namespace tessoro::platform {

namespace {
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void FileAnalytics::Initialize() {
  keeping_ = false;
  if (gameKey_.empty()) {
    log::Warn("analytics stays off: no game key is set");
    return;
  }
  // One ID per run, so the lines of one session can be told apart.
  std::random_device rd;
  session_ = fmt::format("{:08x}{:08x}", rd(), rd());
  std::string error;
  if (!log_.Open(&error)) {
    log::Warn("analytics: {}; events are not kept", error);
    return;
  }
  keeping_ = true;
  // A run killed mid-line leaves it without its newline: the next event
  // starts a line of its own instead of gluing onto the broken one.
  std::string last;
  if (files_.ReadTail(log_.file(), 1, &last, &error) == ReadResult::Ok && !last.empty() && last != "\n") Append("\n");
}

void FileAnalytics::Append(std::string_view text) {
  std::string error;
  if (!log_.Append(text, &error)) log::Warn("analytics: {}", error);
}

void FileAnalytics::Write(const char* kind, nlohmann::json fields) {
  if (!keeping_) return;
  fields["t"] = NowMs();
  fields["game"] = gameKey_;
  fields["session"] = session_;
  fields["kind"] = kind;
  Append(fields.dump() + '\n');
}

void FileAnalytics::DesignEvent(const std::string& eventId) { Write("design", {{"id", eventId}}); }

void FileAnalytics::BusinessEvent(const std::string& currency, long long amount, const std::string& itemType,
                                  const std::string& itemId, const std::string& cartType) {
  Write("business", {{"currency", currency},
                     {"amount", amount},
                     {"itemType", itemType},
                     {"itemId", itemId},
                     {"cartType", cartType}});
}

}  // namespace tessoro::platform
