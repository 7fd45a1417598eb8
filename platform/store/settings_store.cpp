#include "platform/store/settings_store.h"

#include <ctime>
#include <limits>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/store/file_io.h"

namespace tessoro::platform {
namespace {

// The JSON library prefixes its messages with "[json.exception.x.y] ".
std::string JsonMessage(const nlohmann::json::exception& e) {
  std::string text = e.what();
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find("] ");
    if (close != std::string::npos) text.erase(0, close + 2);
  }
  return text;
}

std::string Shorten(std::string text, size_t max = 80) {
  if (text.size() > max) {
    // Cut on a UTF-8 character boundary.
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    text += "...";
  }
  return text;
}

// A JSON value as a 32-bit integer, if it is one.
bool AsInt32(const nlohmann::json& value, int32_t* out) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    *out = static_cast<int32_t>(v);
    return true;
  }
  if (value.is_number_integer()) {
    const auto v = value.get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
      return false;
    }
    *out = static_cast<int32_t>(v);
    return true;
  }
  return false;
}

std::string NowStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) { Load(); }

void SettingsStore::Load() {
  std::string text;
  std::string error;
  switch (ReadWholeFile(file_, &text, &error)) {
    case ReadResult::Missing: return;  // first launch
    case ReadResult::Failed: MoveAsideCorrupt(error); return;
    case ReadResult::Ok: break;
  }

  nlohmann::json root;
  try {
    root = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    MoveAsideCorrupt(fmt::format("is not valid JSON ({})", JsonMessage(e)));
    return;
  }
  if (!root.is_object()) {
    MoveAsideCorrupt(fmt::format("holds a JSON {} instead of an object", root.type_name()));
    return;
  }

  for (auto& [key, value] : root.items()) {
    int32_t v = 0;
    if (AsInt32(value, &v)) {
      values_[key] = v;
    } else {
      log::Warn("settings: {}: key \"{}\" has value {}, which is not a 32-bit integer; "
                "treating the key as unset",
                file_.string(), key, Shorten(value.dump()));
      kept_[key] = std::move(value);
    }
  }
}

void SettingsStore::MoveAsideCorrupt(std::string_view fault) {
  const std::string base = file_.string() + ".corrupt-" + NowStamp();
  std::filesystem::path target = base;
  std::error_code ec;
  for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(target, ec)); ++n) {
    target = fmt::format("{}-{}", base, n);
  }
  std::filesystem::rename(file_, target, ec);
  if (!ec) {
    log::Error("settings: {} {}; moved it to {} and starting with empty settings",
               file_.string(), fault, target.filename().string());
    return;
  }
  saveBlockedReason_ = fmt::format("{} could not be moved aside ({})", file_.string(),
                                   ec.message());
  log::Error("settings: {} {}; could not move it to {} ({}), so it is left in place and "
             "settings will not be saved over it",
             file_.string(), fault, target.filename().string(), ec.message());
}

bool SettingsStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

int32_t SettingsStore::GetInt(std::string_view key, int32_t def) const {
  const auto it = values_.find(key);
  return it == values_.end() ? def : it->second;
}

void SettingsStore::SetInt(std::string_view key, int32_t v) {
  const auto it = values_.find(key);
  if (it != values_.end()) {
    if (it->second == v) return;
    it->second = v;
  } else {
    values_.emplace(std::string(key), v);
    const auto kept = kept_.find(key);
    if (kept != kept_.end()) kept_.erase(kept);
  }
  dirty_ = true;
}

bool SettingsStore::Save() {
  if (!saveBlockedReason_.empty()) {
    log::Error("settings: not saving {}: {}", file_.string(), saveBlockedReason_);
    return false;
  }
  nlohmann::json root = kept_;
  for (const auto& [key, v] : values_) root[key] = v;
  std::string error;
  if (!WriteFileAtomically(file_, root.dump(2) + "\n", &error)) {
    log::Error("settings: cannot save {}: {}", file_.string(), error);
    return false;
  }
  dirty_ = false;
  return true;
}

bool SettingsStore::CommitIfDirty() { return dirty_ ? Save() : true; }

bool SettingsStore::Dirty() const { return dirty_; }

const std::filesystem::path& SettingsStore::File() const { return file_; }

}  // namespace tessoro::platform
