/*
 * Keeps each file as one entry of a map from path to content; a folder exists only as the parent
 * of some entry. failWrites makes WriteAtomically and Append fail before they touch the map, while
 * removing, renaming and moving aside ignore it. Paths are compared as written, so "a/./b" and
 * "a/b" are two different files.
 */
#include "platform/store/null_files.h"

#include <algorithm>

#include <fmt/format.h>

namespace tessoro::platform {

ReadResult NullFiles::Read(const std::filesystem::path& file, std::string* content, std::string* error,
                           std::size_t maxBytes) {
  content->clear();
  const auto it = files.find(file);
  if (it == files.end()) return ReadResult::Missing;
  if (it->second.size() > maxBytes) {
    if (error) *error = fmt::format("is larger than {} bytes", maxBytes);
    return ReadResult::Failed;
  }
  *content = it->second;
  return ReadResult::Ok;
}

bool NullFiles::WriteAtomically(const std::filesystem::path& file, std::string_view content, std::string* error) {
  if (failWrites) {
    if (error) *error = fmt::format("cannot write {}.tmp: writes are refused here", file.string());
    return false;
  }
  files[file] = std::string(content);
  return true;
}

ReadResult NullFiles::ReadTail(const std::filesystem::path& file, std::size_t bytes, std::string* content,
                               std::string* error) {
  // The limit is the largest size there is, so Read cannot refuse the file for its length. Of 10
  // bytes with 4 asked for, the first 6 are erased; a missing file leaves content empty and
  // nothing to cut.
  const ReadResult read = Read(file, content, error, std::string::npos);
  if (content->size() > bytes) content->erase(0, content->size() - bytes);
  return read;
}

bool NullFiles::Append(const std::filesystem::path& file, std::string_view content, std::string* error) {
  if (failWrites) {
    if (error) *error = fmt::format("cannot write to {}: writes are refused here", file.string());
    return false;
  }
  // Indexing the map creates an empty entry for a missing file, which is then appended to.
  files[file] += content;
  return true;
}

std::vector<std::string> NullFiles::List(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  // The map's order gives the names sorted. Only direct children match: "d/x/y" has the parent
  // "d/x" and is not listed for "d".
  for (const auto& [path, content] : files)
    if (path.parent_path() == dir) names.push_back(path.filename().string());
  return names;
}

bool NullFiles::Remove(const std::filesystem::path& file, std::string*) {
  // Erasing a file that is not there does nothing and still counts as success.
  files.erase(file);
  return true;
}

RenameResult NullFiles::Rename(const std::filesystem::path& from, const std::filesystem::path& to,
                               std::string* error) {
  const auto it = files.find(from);
  if (it == files.end()) {
    if (error) *error = "No such file or directory";
    return RenameResult::Failed;
  }
  // A name is taken by a file or by a folder, which here is any file's parent.
  for (const auto& [path, content] : files) {
    // Compares whole path parts: "saves" is taken by "saves" or "saves/a", but not by "saves2/a".
    // The source is among the entries checked, so renaming a file to its own name gives Taken.
    if (std::mismatch(to.begin(), to.end(), path.begin(), path.end()).first == to.end()) return RenameResult::Taken;
  }
  // Adding an entry to a std::map leaves other iterators valid, so it can still be erased
  // afterwards.
  files[to] = std::move(it->second);
  files.erase(it);
  return RenameResult::Ok;
}

std::filesystem::path NullFiles::KeepAside(const std::filesystem::path& file, std::string* error) {
  const auto it = files.find(file);
  if (it == files.end()) {
    if (error) *error = "No such file or directory";
    return {};
  }
  std::filesystem::path target = file.string() + ".corrupt";
  // No time stamp here: the names run f.corrupt, f.corrupt-1, f.corrupt-2, which makes them
  // predictable.
  for (int n = 1; files.count(target); ++n) target = fmt::format("{}.corrupt-{}", file.string(), n);
  files[target] = std::move(it->second);
  files.erase(it);
  return target;
}

}  // namespace tessoro::platform
