#pragma once
// The settings store: string keys to 32-bit integers, kept in a small JSON
// object file. Main thread only.
//
// Loading never fails: a missing file is an empty store; a file that is
// unreadable, not a regular file, too large, too deeply nested or malformed
// is moved aside to "<name>.corrupt-<YYYYmmdd-HHMMSS>" and the
// store starts empty; an entry that is not a 32-bit integer is ignored on
// its own. Each such fault is logged once. Entries the store cannot use are
// written back unchanged at the next save unless their key is set.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tessoro::platform {

class Files;

class SettingsStore {
 public:
  // Reads and writes the file through files, which must outlive the store.
  SettingsStore(std::filesystem::path file, Files& files);

  bool HasKey(std::string_view key) const;
  int32_t GetInt(std::string_view key, int32_t def = 0) const;
  void SetInt(std::string_view key, int32_t v);

  // Writes every entry to disk atomically, also when nothing changed. On
  // failure logs one line naming the file and the OS error, returns false
  // and leaves the file on disk as it was; the entries stay pending.
  bool Save();
  // Saves only when a set changed something since the last save (for the
  // commit at exit). True when nothing was pending or the save succeeded.
  bool CommitIfDirty();
  bool Dirty() const;

  const std::filesystem::path& File() const;

  // Called with what each save is about to write, before it reaches the
  // disk; the bot's journal uses it to know what a kill may have cut short.
  using BeforeWrite = std::function<void(const nlohmann::json&)>;
  void OnBeforeWrite(BeforeWrite hook);

 private:
  void Load();
  void MoveAsideCorrupt(std::string_view fault);

  std::filesystem::path file_;
  Files& files_;
  std::map<std::string, int32_t, std::less<>> values_;
  nlohmann::json kept_ = nlohmann::json::object();  // entries that are not 32-bit integers
  bool dirty_ = false;
  BeforeWrite beforeWrite_;
  // Set when a corrupt file could not be moved aside: saving would
  // overwrite it, so saves are refused.
  std::string saveBlockedReason_;
};

}  // namespace tessoro::platform
