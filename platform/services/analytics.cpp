#include "platform/services/analytics.h"

#include <chrono>
#include <random>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace tessoro::platform {

namespace {
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void FileAnalytics::Initialize() {
  if (gameKey_.empty()) {
    log::Warn("analytics stays off: no game key is set");
    return;
  }
  // One ID per run, so the lines of one session can be told apart.
  std::random_device rd;
  session_ = fmt::format("{:08x}{:08x}", rd(), rd());
  out_.open(file_, std::ios::app);
  if (!out_) log::Warn("analytics: cannot open {}; events are not kept", file_.string());
}

void FileAnalytics::Write(const char* kind, nlohmann::json fields) {
  if (!out_) return;
  fields["t"] = NowMs();
  fields["game"] = gameKey_;
  fields["session"] = session_;
  fields["kind"] = kind;
  out_ << fields.dump() << '\n';
  out_.flush();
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
