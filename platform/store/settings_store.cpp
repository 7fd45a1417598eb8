/*
 * Loads a JSON object of integers once, in the constructor, and serves reads and changes from
 * memory until a save writes it back. A loaded key goes to values_ or, when its value is unusable,
 * to kept_, and a save merges the two. Setting a new or different value raises dirty_, which
 * CommitIfDirty checks and a successful write clears.
 */
#include "platform/store/settings_store.h"

#include <limits>
#include <utility>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/store/files.h"
#include "platform/store/json_file.h"

namespace tessoro::platform {
namespace {

// A JSON value as a 32-bit integer, if it is one.
bool AsInt32(const nlohmann::json& value, int32_t* out) {
  // The unsigned case comes first because is_number_integer is true for unsigned values as well.
  // Read as int64_t, 18446744073709551615 would turn into -1 and pass the range test below.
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
  // Floating-point numbers end up here too, even whole ones such as 3.0.
  return false;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file, Files& files) : file_(std::move(file)), files_(files) {
  Load();
}

void SettingsStore::Load() {
  nlohmann::json root;
  std::string fault;
  switch (ReadJsonFile(files_, file_, &root, &fault)) {
    case ReadResult::Missing: return;  // first launch
    case ReadResult::Failed: MoveAsideCorrupt(fault); return;
    case ReadResult::Ok: break;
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
      // The warning must come before the move below, which empties value.
      log::Warn("settings: {}: key \"{}\" has value {}, which is not a 32-bit integer; "
                "treating the key as unset",
                file_.string(), Shorten(key), Shorten(value.dump()));
      kept_[key] = std::move(value);
    }
  }
}

void SettingsStore::MoveAsideCorrupt(std::string_view fault) {
  // Nothing clears this reason later, so once it is set the store refuses to save for the rest of
  // its life.
  saveBlockedReason_ = KeepAsideAndLog(files_, "settings", file_, fault, "starting with empty settings");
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
    // A key lives in only one of the two maps, so setting it drops the unusable entry that was
    // kept for it.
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
  if (beforeWrite_) beforeWrite_(root);
  std::string error;
  if (!files_.WriteAtomically(file_, root.dump(2) + "\n", &error)) {
    log::Error("settings: cannot save {}: {}", file_.string(), error);
    return false;
  }
  // Cleared only after the write succeeded, so a failed commit is tried again by the next one.
  dirty_ = false;
  return true;
}

bool SettingsStore::CommitIfDirty() { return dirty_ ? Save() : true; }

bool SettingsStore::Dirty() const { return dirty_; }

const std::filesystem::path& SettingsStore::File() const { return file_; }

void SettingsStore::OnBeforeWrite(BeforeWrite hook) { beforeWrite_ = std::move(hook); }

}  // namespace tessoro::platform
