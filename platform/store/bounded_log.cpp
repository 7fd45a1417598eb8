#include "platform/store/bounded_log.h"

#include <fmt/format.h>

#include "platform/store/files.h"

namespace tessoro::platform {

namespace {

// The file's newest whole lines of at most keep bytes, from its tail.
ReadResult NewestLines(Files& files, const std::filesystem::path& file, std::size_t keep, std::string* lines,
                       std::string* error) {
  lines->clear();
  // One byte more than kept: it tells whether the kept part starts a line.
  const ReadResult read = files.ReadTail(file, keep + 1, lines, error);
  if (read == ReadResult::Ok) lines->erase(0, lines->size() - NewestLinesOf(*lines, keep).size());
  return read;
}

}  // namespace

std::string_view NewestLinesOf(std::string_view text, std::size_t keep) {
  if (text.size() <= keep) return text;
  // The byte before the kept part tells whether it starts a line.
  text.remove_prefix(text.size() - keep - 1);
  const std::size_t nl = text.find('\n');
  return nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
}

bool KeepNewestLines(Files& files, const std::filesystem::path& file, std::size_t keep, std::string* error) {
  std::string lines, why;
  switch (NewestLines(files, file, keep, &lines, &why)) {
    case ReadResult::Missing: return true;
    case ReadResult::Failed:
      if (error) *error = fmt::format("cannot read {}: {}", file.string(), why);
      return false;
    case ReadResult::Ok: break;
  }
  return files.WriteAtomically(file, lines, error);
}

BoundedLog::BoundedLog(Files& files, std::filesystem::path file, std::size_t budget)
    : files_(files), file_(std::move(file)), budget_(budget) {}

bool BoundedLog::Open(std::string* error) {
  if (!files_.Append(file_, "", error)) return false;
  files_.MaySpareOldLines(file_);
  std::string tail, why;
  if (files_.ReadTail(file_, budget_ + 1, &tail, &why) != ReadResult::Ok) {
    if (error) *error = fmt::format("cannot read {}: {}", file_.string(), why);
    return false;
  }
  size_ = tail.size();
  if (size_ > budget_) {
    if (!KeepNewestLines(files_, file_, budget_ / 2, error)) return false;
    size_ = budget_ / 2;
  }
  return true;
}

bool BoundedLog::Append(std::string_view text, std::string* error) {
  if (size_ + text.size() <= budget_) {
    if (!files_.Append(file_, text, error)) return false;
    size_ += text.size();
    return true;
  }
  // The newer half and the new text in one write: a crash leaves the file
  // before the cut or after it.
  std::string lines, why;
  if (NewestLines(files_, file_, budget_ / 2, &lines, &why) == ReadResult::Failed) {
    if (error) *error = fmt::format("cannot read {}: {}", file_.string(), why);
    return false;
  }
  lines += text;
  if (!files_.WriteAtomically(file_, lines, error)) return false;
  size_ = lines.size();
  return true;
}

}  // namespace tessoro::platform
