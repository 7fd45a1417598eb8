// The player's data files in the browser's localStorage, one key a file
// ("tessoro:" and the file's path), its bytes kept one to a character. A
// write is one setItem, which the browser makes whole or not at all; a
// full storage refuses it and keeps the old value. It does not: share a
// file between tabs safely (the last write wins), or keep anything where
// the browser clears the site's data.
//
// The site's few MB are shared: when a write is refused because they are
// full, the logs named by MaySpareOldLines give up their older lines, half
// at a time, until it fits. Any other file (the settings, a crash report)
// may take room from every log; a log takes it only from its own older
// lines, so a log never costs the settings their room.
#pragma once

#include "platform/store/files.h"

namespace tessoro::platform {

class WebFiles final : public Files {
 public:
  ReadResult Read(const std::filesystem::path& file, std::string* content, std::string* error,
                  std::size_t maxBytes) override;
  bool WriteAtomically(const std::filesystem::path& file, std::string_view content, std::string* error) override;
  ReadResult ReadTail(const std::filesystem::path& file, std::size_t bytes, std::string* content,
                      std::string* error) override;
  // The whole value written again with the content added: one setItem, so
  // an append is whole or not there either.
  bool Append(const std::filesystem::path& file, std::string_view content, std::string* error) override;
  std::vector<std::string> List(const std::filesystem::path& dir) override;
  bool Remove(const std::filesystem::path& file, std::string* error) override;
  RenameResult Rename(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error) override;
  std::filesystem::path KeepAside(const std::filesystem::path& file, std::string* error) override;
  void MaySpareOldLines(const std::filesystem::path& file) override;

 private:
  // One setItem, with room made as above when the storage is full.
  bool Store(const std::filesystem::path& file, std::string_view content, std::string* error);
  bool IsSpare(const std::filesystem::path& file) const;
  // Halves every spare log until content fits; false when they are empty.
  bool MakeRoom(const std::filesystem::path& file, std::string_view content, std::string* why);
  std::vector<std::filesystem::path> spare_;
};

}  // namespace tessoro::platform
