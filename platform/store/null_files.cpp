#include "platform/store/null_files.h"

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

std::vector<std::string> NullFiles::List(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& [path, content] : files)
    if (path.parent_path() == dir) names.push_back(path.filename().string());
  return names;
}

bool NullFiles::Remove(const std::filesystem::path& file, std::string*) {
  files.erase(file);
  return true;
}

std::filesystem::path NullFiles::KeepAside(const std::filesystem::path& file, std::string* error) {
  const auto it = files.find(file);
  if (it == files.end()) {
    if (error) *error = "No such file or directory";
    return {};
  }
  std::filesystem::path target = file.string() + ".corrupt";
  for (int n = 1; files.count(target); ++n) target = fmt::format("{}.corrupt-{}", file.string(), n);
  files[target] = std::move(it->second);
  files.erase(it);
  return target;
}

}  // namespace tessoro::platform
