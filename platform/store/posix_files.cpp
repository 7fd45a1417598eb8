/*
 * Forwards reading, writing, appending, renaming and setting aside to the free functions of
 * file_io.h, and does two jobs itself: listing a directory and deleting a file.
 */
#include "platform/store/posix_files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/store/file_io.h"

namespace tessoro::platform {

ReadResult PosixFiles::Read(const std::filesystem::path& file, std::string* content, std::string* error,
                            std::size_t maxBytes) {
  return ReadWholeFile(file, content, error, maxBytes);
}

bool PosixFiles::WriteAtomically(const std::filesystem::path& file, std::string_view content, std::string* error) {
  return WriteFileAtomically(file, content, error);
}

ReadResult PosixFiles::ReadTail(const std::filesystem::path& file, std::size_t bytes, std::string* content,
                                std::string* error) {
  return ReadFileTail(file, bytes, content, error);
}

bool PosixFiles::Append(const std::filesystem::path& file, std::string_view content, std::string* error) {
  return AppendToFile(file, content, error);
}

// Gives bare file names, sorted because directory_iterator promises no order. A directory that
// cannot be opened yields an empty list, just like one that holds no regular files.
std::vector<std::string> PosixFiles::List(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool PosixFiles::Remove(const std::filesystem::path& file, std::string* error) {
  // A file that is already gone counts as removed, so removing the same file twice succeeds.
  if (::unlink(file.c_str()) == 0 || errno == ENOENT) return true;
  if (error) *error = std::error_code(errno, std::generic_category()).message();
  return false;
}

RenameResult PosixFiles::Rename(const std::filesystem::path& from, const std::filesystem::path& to,
                                std::string* error) {
  return RenameWithoutReplacing(from, to, error);
}

std::filesystem::path PosixFiles::KeepAside(const std::filesystem::path& file, std::string* error) {
  // The namespace is needed here: a plain KeepAside would find this method first and call itself
  // without end.
  return platform::KeepAside(file, error);
}

}  // namespace tessoro::platform
