// Data files held in memory, for tests and runs that must leave the disk
// alone. Nothing survives the object; a write never fails unless failWrites
// is set, and no file is ever too large or of the wrong kind.
#pragma once

#include <map>
#include <string>

#include "platform/store/files.h"

namespace tessoro::platform {

class NullFiles : public Files {
 public:
  ReadResult Read(const std::filesystem::path& file, std::string* content, std::string* error,
                  std::size_t maxBytes) override;
  bool WriteAtomically(const std::filesystem::path& file, std::string_view content, std::string* error) override;
  ReadResult ReadTail(const std::filesystem::path& file, std::size_t bytes, std::string* content,
                      std::string* error) override;
  bool Append(const std::filesystem::path& file, std::string_view content, std::string* error) override;
  std::vector<std::string> List(const std::filesystem::path& dir) override;
  bool Remove(const std::filesystem::path& file, std::string* error) override;
  RenameResult Rename(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error) override;
  std::filesystem::path KeepAside(const std::filesystem::path& file, std::string* error) override;

  // The files by their full names.
  std::map<std::filesystem::path, std::string> files;
  bool failWrites = false;
};

}  // namespace tessoro::platform
