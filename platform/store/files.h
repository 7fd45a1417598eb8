// The player's data files as the game keeps them: read whole, replaced
// atomically, appended to, listed, renamed, removed, and moved aside when
// they cannot be used.
// One implementation per platform (posix_files.h), one in memory
// (null_files.h); the settings store sees only this.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessoro::platform {

enum class ReadResult { Ok, Missing, Failed };
// Taken: something (a file or a folder) already has the new name.
enum class RenameResult { Ok, Taken, Failed };

// Larger than any file the game writes or ships, small enough to read at once.
inline constexpr std::size_t kDefaultMaxFileBytes = std::size_t{4} << 20;

class Files {
 public:
  virtual ~Files() = default;
  // The whole file, of at most maxBytes. Missing: there is none (nothing is
  // written to *error). Failed: *error says why, without the file's name.
  virtual ReadResult Read(const std::filesystem::path& file, std::string* content, std::string* error,
                          std::size_t maxBytes) = 0;
  // Replaces the file's content so that a crash leaves the old or the new,
  // never a mix; false, with *error naming the step, and the old one kept.
  virtual bool WriteAtomically(const std::filesystem::path& file, std::string_view content, std::string* error) = 0;
  // The last `bytes` bytes of the file (all of it when it is shorter), for a
  // log that may have grown past what is read whole. Missing and Failed as
  // for Read.
  virtual ReadResult ReadTail(const std::filesystem::path& file, std::size_t bytes, std::string* content,
                              std::string* error) = 0;
  // Adds content at the end of the file, creating it when missing; false,
  // with *error naming the step, and nothing lost of what was there.
  virtual bool Append(const std::filesystem::path& file, std::string_view content, std::string* error) = 0;
  // The names of the files directly in dir, sorted; none when it is missing.
  virtual std::vector<std::string> List(const std::filesystem::path& dir) = 0;
  // False, with *error, when the file is there and stays.
  virtual bool Remove(const std::filesystem::path& file, std::string* error) = 0;
  // Moves from to to, replacing nothing; from stays where it is unless Ok,
  // and *error says why when Failed (Taken writes nothing to it).
  virtual RenameResult Rename(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error) = 0;
  // Moves a file the game cannot use to "<file>.corrupt-<stamp>" (with
  // "-N" added while that name is taken), replacing nothing; the new name,
  // or "" with *error when the file stays where it is.
  virtual std::filesystem::path KeepAside(const std::filesystem::path& file, std::string* error) = 0;
  // file is a log whose older lines may go when the storage is full and a
  // write of another file needs the room (the browser's storage; a disk
  // has no such budget to share).
  virtual void MaySpareOldLines(const std::filesystem::path& file) { (void)file; }
};

// Renames from to "<base><suffix>", or to "<base>-N<suffix>" for the
// smallest N >= 1 while that name is taken: nothing already there is
// replaced. The new name, or "" with the reason in *error.
std::filesystem::path MoveToFreeName(Files& files, const std::filesystem::path& from, const std::string& base,
                                     const std::string& suffix, std::string* error);

// KeepAside for a reader that found fault in file, with one error line
// "<who>: <file> <fault>; moved it to <name> and <goingOn>". Returns "" when
// the file was moved; otherwise the reason (also logged) why saving over the
// file must be refused from now on.
std::string KeepAsideAndLog(Files& files, std::string_view who, const std::filesystem::path& file,
                            std::string_view fault, std::string_view goingOn);

}  // namespace tessoro::platform
