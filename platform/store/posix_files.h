// The data files on a POSIX file system (file_io.h): reads that never
// block on a FIFO or device, writes through a fsynced temporary file renamed
// over the old one. It does not: lock a file against a second running game,
// follow symbolic links, or retry a write the disk refused.
#pragma once

#include "platform/store/files.h"

namespace tessoro::platform {

class PosixFiles : public Files {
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
};

}  // namespace tessoro::platform
