/*
 * Keeps files as localStorage entries: small JavaScript functions do the storage calls and hand
 * back malloc'd buffers, and the class turns their codes and strings into results and error texts.
 * Writing, appending and renaming all end in Store, which tries one Set and looks for room only
 * when the reason is "full". Values are read and written whole, so a tail or an append works on a
 * copy of the entire file in memory. The object's own state is spare_, the logs that may be
 * shortened; a log has to be named there before a full storage can draw on it.
 */
#include "platform/web/web_files.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <memory>

#include "platform/core/log.h"
#include "platform/store/bounded_log.h"

namespace tessoro::platform {

namespace {

// clang-format off
// -1: no such key; -2: the storage cannot be reached. Otherwise the length,
// and *out a malloc'd copy of the bytes.
EM_JS(int, tessoro_storage_get, (const char* key, unsigned char** out), {
  let v;
  try { v = window.localStorage.getItem(UTF8ToString(key)); } catch (e) { return -2; }
  if (v === null) return -1;
  const p = _malloc(Math.max(1, v.length));
  for (let i = 0; i < v.length; ++i) HEAPU8[p + i] = v.charCodeAt(i) & 255;
  HEAP32[out >> 2] = p;
  return v.length;
});

// "" when written, else why not (a malloc'd string).
EM_JS(char*, tessoro_storage_set, (const char* key, const unsigned char* bytes, int n), {
  let s = "";
  for (let i = 0; i < n; i += 8192) s += String.fromCharCode.apply(null, HEAPU8.subarray(bytes + i, bytes + Math.min(n, i + 8192)));
  let why = "";
  try { window.localStorage.setItem(UTF8ToString(key), s); } catch (e) {
    // Store and MakeRoom compare this word with kFull, so the two must stay equal: "full" starts
    // the dropping of log lines, while another reason goes back to the caller as it is.
    why = (e && e.name === "QuotaExceededError") ? "full" : "the browser refused it: " + e;
  }
  const len = lengthBytesUTF8(why) + 1, p = _malloc(len);
  stringToUTF8(why, p, len);
  return p;
});

EM_JS(int, tessoro_storage_remove, (const char* key), {
  try { window.localStorage.removeItem(UTF8ToString(key)); return 1; } catch (e) { return 0; }
});

// The keys that start with `prefix`, each followed by a NUL (a malloc'd string).
EM_JS(char*, tessoro_storage_keys, (const char* prefix), {
  const pre = UTF8ToString(prefix);
  let all = "";
  try {
    // An exception ends the walk with the names found so far, so a storage that cannot be reached
    // lists as empty instead of failing.
    for (let i = 0; i < window.localStorage.length; ++i) {
      const k = window.localStorage.key(i);
      // A newline ends each name, and List splits on it. The prefix is cut off: under
      // "tessoro:save/" the key "tessoro:save/a" comes back as "a".
      if (k !== null && k.startsWith(pre)) all += k.substring(pre.length) + "\n";
    }
  } catch (e) {}
  const len = lengthBytesUTF8(all) + 1, p = _malloc(len);
  stringToUTF8(all, p, len);
  return p;
});
// clang-format on

std::string Key(const std::filesystem::path& file) { return "tessoro:" + file.lexically_normal().generic_string(); }

// The buffers come from _malloc on the JavaScript side, so they must go back through free; the
// default deleter would not match.
struct Freed {
  void operator()(void* p) const { std::free(p); }
};

// What tessoro_storage_set says of a write refused for the site's quota.
constexpr std::string_view kFull = "full";
constexpr std::string_view kFullText = "the browser's storage for this site is full";

// One setItem: true, or false with the browser's reason in *why.
bool Set(const std::filesystem::path& file, std::string_view content, std::string* why) {
  const std::unique_ptr<char, Freed> refused(tessoro_storage_set(
      Key(file).c_str(), reinterpret_cast<const unsigned char*>(content.data()), static_cast<int>(content.size())));
  if (!refused || !*refused) return true;
  *why = refused.get();
  return false;
}

}  // namespace

// Paths are kept normalised, so "logs/./a.log" and "logs/a.log" are one entry and naming a log
// twice adds nothing.
void WebFiles::MaySpareOldLines(const std::filesystem::path& file) {
  if (!IsSpare(file)) spare_.push_back(file.lexically_normal());
}

bool WebFiles::IsSpare(const std::filesystem::path& file) const {
  return std::find(spare_.begin(), spare_.end(), file.lexically_normal()) != spare_.end();
}

// Each pass shortens every spare log that can give something, then tries the write again. A short
// log is removed, after which it reads as Missing and is passed over; a pass in which no log gave
// anything returns false. Lines dropped on the way stay dropped even if the write fails in the
// end.
bool WebFiles::MakeRoom(const std::filesystem::path& file, std::string_view content, std::string* why) {
  std::string names;
  for (;;) {
    bool gave = false;
    for (const auto& log : spare_) {
      std::string lines;
      if (Read(log, &lines, nullptr, std::numeric_limits<std::size_t>::max()) != ReadResult::Ok || lines.empty())
        continue;
      // A short log goes whole: halving it again would free next to nothing.
      const bool whole = lines.size() < 1024;
      // A log of 5000 bytes is rewritten with what NewestLinesOf gives for 2500; one of 900 is
      // removed. A log that cannot be changed is skipped, and the others may still give.
      if (!(whole ? Remove(log, nullptr) : Set(log, NewestLinesOf(lines, lines.size() / 2), why))) continue;
      gave = true;
      if (names.find(log.string()) == std::string::npos) names += (names.empty() ? "" : ", ") + log.string();
    }
    if (!gave) return false;
    if (Set(file, content, why)) {
      log::Warn("storage: the browser's storage for this site was full when writing {}; the older lines of {} "
                "were dropped to make room",
                file.string(), names);
      return true;
    }
    // More room helps only against a full storage, so another reason ends the passes before
    // further lines are lost.
    if (*why != kFull) return false;
  }
}

bool WebFiles::Store(const std::filesystem::path& file, std::string_view content, std::string* error) {
  std::string why;
  bool stored = Set(file, content, &why);
  if (!stored && why == kFull) {
    if (IsSpare(file)) {
      // A log makes room from its own older lines alone.
      for (std::string_view kept = content; !stored && why == kFull && !kept.empty();) {
        // For 8000 bytes the first retry asks for 4000, and the next for half of what that left.
        // The newly appended text is part of content, so it is kept as the newest lines are.
        kept = NewestLinesOf(kept, kept.size() / 2);
        stored = Set(file, kept, &why);
      }
      if (stored) {
        log::Warn("storage: the browser's storage for this site is full; {} dropped its older lines to take the new",
                  file.string());
      }
    } else {
      stored = MakeRoom(file, content, &why);
    }
  }
  if (stored) return true;
  // kFull is a code between these functions; the caller gets the readable sentence in its place.
  if (error) *error = fmt::format("cannot write {}: {}", file.string(), why == kFull ? kFullText : why);
  return false;
}

// A key with an empty value is Ok with no bytes, not Missing. A null content makes this a test for
// existence, as Rename uses it; content is written only on Ok, and error only on Failed.
ReadResult WebFiles::Read(const std::filesystem::path& file, std::string* content, std::string* error,
                          std::size_t maxBytes) {
  unsigned char* bytes = nullptr;
  const int n = tessoro_storage_get(Key(file).c_str(), &bytes);
  // Owns the buffer before any return, so the paths below need no free of their own. It stays null
  // when no value was read.
  const std::unique_ptr<unsigned char, Freed> owned(bytes);
  if (n == -1) return ReadResult::Missing;
  if (n < 0) {
    if (error) *error = "the browser's storage cannot be read";
    return ReadResult::Failed;
  }
  if (static_cast<std::size_t>(n) > maxBytes) {
    if (error) *error = fmt::format("is larger than {} bytes", maxBytes);
    return ReadResult::Failed;
  }
  if (content) content->assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
  return ReadResult::Ok;
}

bool WebFiles::WriteAtomically(const std::filesystem::path& file, std::string_view content, std::string* error) {
  return Store(file, content, error);
}

std::vector<std::string> WebFiles::List(const std::filesystem::path& dir) {
  const std::unique_ptr<char, Freed> keys(tessoro_storage_keys((Key(dir) + "/").c_str()));
  std::vector<std::string> names;
  std::string_view all = keys ? keys.get() : "";
  while (!all.empty()) {
    const std::size_t nl = all.find('\n');
    const std::string_view name = all.substr(0, nl);
    // A slash left in the name means the key lies deeper: for "save", "old/b" is skipped and "a"
    // is listed.
    if (!name.empty() && name.find('/') == std::string_view::npos) names.emplace_back(name);
    all.remove_prefix(nl == std::string_view::npos ? all.size() : nl + 1);
  }
  // The browser promises no useful order of keys, so the sort makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// removeItem does not complain about an absent key, so removing a missing file succeeds.
bool WebFiles::Remove(const std::filesystem::path& file, std::string* error) {
  if (tessoro_storage_remove(Key(file).c_str())) return true;
  if (error) *error = fmt::format("cannot remove {}: the browser's storage refused it", file.string());
  return false;
}

ReadResult WebFiles::ReadTail(const std::filesystem::path& file, std::size_t bytes, std::string* content,
                              std::string* error) {
  std::string all;
  const ReadResult r = Read(file, &all, error, std::numeric_limits<std::size_t>::max());
  // With 10 bytes stored and 4 asked for, the copy starts at byte 6; a shorter file comes whole.
  // The cut goes by bytes and may fall inside a line.
  if (r == ReadResult::Ok && content) *content = all.size() > bytes ? all.substr(all.size() - bytes) : all;
  return r;
}

bool WebFiles::Append(const std::filesystem::path& file, std::string_view content, std::string* error) {
  std::string all, why;
  // Missing counts as empty, so a first append creates the file. Failed has to stop here, or the
  // old value would be replaced by the new content alone.
  if (Read(file, &all, &why, std::numeric_limits<std::size_t>::max()) == ReadResult::Failed) {
    if (error) *error = fmt::format("cannot append to {}: {}", file.string(), why);
    return false;
  }
  all += content;
  return Store(file, all, error);
}

// The storage has no rename, so the value is written under the new key and the old key removed.
// Both copies must fit for a moment, which means a rename can fail for lack of room. Taken is
// returned without an error text.
RenameResult WebFiles::Rename(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error) {
  std::string content, why;
  switch (Read(from, &content, &why, std::numeric_limits<std::size_t>::max())) {
    case ReadResult::Missing:
      if (error) *error = "No such file or directory";
      return RenameResult::Failed;
    case ReadResult::Failed:
      if (error) *error = why;
      return RenameResult::Failed;
    case ReadResult::Ok:
      break;
  }
  // A name is taken by a file, or by a folder: a key below it.
  if (Read(to, nullptr, nullptr, std::numeric_limits<std::size_t>::max()) != ReadResult::Missing || !List(to).empty())
    return RenameResult::Taken;
  // The new key first: a failure in between leaves both, never neither.
  if (!WriteAtomically(to, content, error)) return RenameResult::Failed;
  // If the old key cannot be removed the new one is taken back, so that a failed rename does not
  // leave the content under two names.
  if (!Remove(from, error)) {
    Remove(to, nullptr);
    return RenameResult::Failed;
  }
  return RenameResult::Ok;
}

// The time is in UTC, so the name does not depend on the player's time zone.
std::filesystem::path WebFiles::KeepAside(const std::filesystem::path& file, std::string* error) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  return MoveToFreeName(*this, file, fmt::format("{}.corrupt-{:%Y%m%d-%H%M%S}", file.string(), fmt::gmtime(now)), "",
                        error);
}

}  // namespace tessoro::platform
