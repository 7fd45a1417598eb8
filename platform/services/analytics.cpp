#include "platform/services/analytics.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <random>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/store/file_io.h"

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
  std::string error;
  if (fd_ >= 0) ::close(fd_);
  fd_ = OpenForAppend(file_, &error, /*readToo=*/true);
  if (fd_ < 0) {
    log::Warn("analytics: {}; events are not kept", error);
    return;
  }
  // A run killed mid-line leaves it without its newline: the next event
  // starts a line of its own instead of gluing onto the broken one.
  struct stat info {};
  char last = '\n';
  if (::fstat(fd_, &info) == 0 && info.st_size > 0 && ::pread(fd_, &last, 1, info.st_size - 1) == 1 &&
      last != '\n') {
    WriteAll("\n");
  }
}

FileAnalytics::~FileAnalytics() {
  if (fd_ >= 0) ::close(fd_);
}

void FileAnalytics::WriteAll(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      log::Warn("analytics: cannot write to {}: {}", file_.string(),
                std::error_code(errno, std::generic_category()).message());
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void FileAnalytics::Write(const char* kind, nlohmann::json fields) {
  if (fd_ < 0) return;
  fields["t"] = NowMs();
  fields["game"] = gameKey_;
  fields["session"] = session_;
  fields["kind"] = kind;
  WriteAll(fields.dump() + '\n');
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
