#include "platform/store/file_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <system_error>

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/store/posix_files.h"

namespace tessoro::platform {
namespace {

std::string Errno(int code) {
  // O_NOFOLLOW reports a link as a loop, which reads as nonsense to a player.
  if (code == ELOOP) return "it is a symbolic link, which is not followed";
  return std::error_code(code, std::generic_category()).message();
}

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

// Closes on scope exit unless released.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int Release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a plain file";
}

std::string NotRegular(mode_t mode) {
  return fmt::format("is {}, not a regular file", KindOf(mode));
}

std::string NowStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

// Opens file for reading without blocking and checks that it is a regular
// file; Ok leaves the descriptor in *fd and its size in *size.
ReadResult OpenForReading(const std::filesystem::path& file, Fd* fd, off_t* size, std::string* error) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  fd->fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd->fd < 0) {
    const int code = errno;
    // ENOTDIR: a parent is a plain file, so the file cannot exist either.
    if (code == ENOENT || code == ENOTDIR) return ReadResult::Missing;
    SetError(error, fmt::format("cannot be opened: {}", Errno(code)));
    return ReadResult::Failed;
  }
  struct stat info {};
  if (::fstat(fd->fd, &info) != 0) {
    SetError(error, fmt::format("cannot be examined: {}", Errno(errno)));
    return ReadResult::Failed;
  }
  if (!S_ISREG(info.st_mode)) {
    SetError(error, NotRegular(info.st_mode));
    return ReadResult::Failed;
  }
  *size = info.st_size;
  return ReadResult::Ok;
}

}  // namespace

ReadResult ReadWholeFile(const std::filesystem::path& file, std::string* content,
                         std::string* error, std::size_t maxBytes) {
  content->clear();
  Fd fd(-1);
  off_t size = 0;
  if (const ReadResult opened = OpenForReading(file, &fd, &size, error); opened != ReadResult::Ok) return opened;
  auto tooLarge = [&] {
    SetError(error, fmt::format("is larger than {} bytes", maxBytes));
    content->clear();
    return ReadResult::Failed;
  };
  if (static_cast<std::size_t>(size) > maxBytes) return tooLarge();
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
    if (n > 0) {
      // The size may have grown since fstat (or be 0, as in /proc).
      if (content->size() + static_cast<size_t>(n) > maxBytes) return tooLarge();
      content->append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      SetError(error, fmt::format("cannot be read: {}", Errno(errno)));
      content->clear();
      return ReadResult::Failed;
    }
  }
  return ReadResult::Ok;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content,
                         std::string* error) {
  std::filesystem::path tmp = file;
  tmp += ".tmp";

  auto fail = [&](std::string_view step, int code) {
    ::unlink(tmp.c_str());
    SetError(error, fmt::format("{} {}: {}", step, tmp.string(), Errno(code)));
    return false;
  };

  // O_EXCL | O_NOFOLLOW: the data goes into a file made here and now, never
  // through a link planted under the temporary name. What is in the way is a
  // temporary file a killed run left behind (or such a link): removing it
  // removes the name only, never what a link points to.
  constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  Fd fd(::open(tmp.c_str(), kCreate, 0600));
  if (fd.fd < 0 && errno == EEXIST) {
    if (::unlink(tmp.c_str()) != 0) {
      SetError(error, fmt::format("cannot create {}: {}", tmp.string(), Errno(errno)));
      return false;  // not ours to remove, and nothing was created
    }
    fd.fd = ::open(tmp.c_str(), kCreate, 0600);
  }
  if (fd.fd < 0) {
    const int code = errno;
    SetError(error, fmt::format("cannot create {}: {}", tmp.string(), Errno(code)));
    return false;  // nothing was created, so nothing to remove
  }
  const char* data = content.data();
  size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd.fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write", errno);
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd.fd) != 0) return fail("cannot flush", errno);
  if (::close(fd.Release()) != 0) return fail("cannot close", errno);

  // rename replaces a link at file itself, never what it points to.
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    const int code = errno;
    ::unlink(tmp.c_str());
    SetError(error,
             fmt::format("cannot rename {} to {}: {}", tmp.string(), file.string(), Errno(code)));
    return false;
  }

  // The rename is only durable once the directory entry is on disk too. The
  // new content is in place either way, so a failure here is not reported.
  std::filesystem::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.fd >= 0) ::fsync(dirFd.fd);
  return true;
}

int OpenForAppend(const std::filesystem::path& file, std::string* error, bool readToo) {
  const int access = readToo ? O_RDWR : O_WRONLY;
  Fd fd(::open(file.c_str(), access | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
               0600));
  if (fd.fd < 0) {
    // ENXIO: a FIFO nobody reads, which a blocking open would wait on forever.
    SetError(error, errno == ENXIO ? fmt::format("{} is a FIFO, not a regular file", file.string())
                                   : fmt::format("cannot open {}: {}", file.string(), Errno(errno)));
    return -1;
  }
  struct stat info {};
  if (::fstat(fd.fd, &info) != 0) {
    SetError(error, fmt::format("cannot examine {}: {}", file.string(), Errno(errno)));
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    SetError(error, fmt::format("{} {}", file.string(), NotRegular(info.st_mode)));
    return -1;
  }
  // Writes to a regular file never wait anyway; clearing the flag keeps
  // later writers from seeing EAGAIN should that ever change.
  const int flags = ::fcntl(fd.fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd.fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd.Release();
}

ReadResult ReadFileTail(const std::filesystem::path& file, std::size_t bytes, std::string* content,
                        std::string* error) {
  content->clear();
  Fd fd(-1);
  off_t size = 0;
  if (const ReadResult opened = OpenForReading(file, &fd, &size, error); opened != ReadResult::Ok) return opened;
  const auto want = std::min(static_cast<std::size_t>(size), bytes);
  content->resize(want);
  std::size_t got = 0;
  while (got < want) {
    const ssize_t n = ::pread(fd.fd, content->data() + got, want - got,
                              size - static_cast<off_t>(want) + static_cast<off_t>(got));
    if (n == 0) break;  // shrunk since fstat
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(error, fmt::format("cannot be read: {}", Errno(errno)));
      content->clear();
      return ReadResult::Failed;
    }
    got += static_cast<std::size_t>(n);
  }
  content->resize(got);
  return ReadResult::Ok;
}

bool AppendToFile(const std::filesystem::path& file, std::string_view content, std::string* error) {
  Fd fd(OpenForAppend(file, error));
  if (fd.fd < 0) return false;
  while (!content.empty()) {
    const ssize_t n = ::write(fd.fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      SetError(error, fmt::format("cannot write to {}: {}", file.string(), Errno(n < 0 ? errno : ENOSPC)));
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd.Release()) != 0) {
    SetError(error, fmt::format("cannot close {}: {}", file.string(), Errno(errno)));
    return false;
  }
  return true;
}

RenameResult RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                                    std::string* error) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return RenameResult::Ok;
  if (errno == EEXIST) return RenameResult::Taken;
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without RENAME_NOREPLACE: test first, then rename.
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(to, ec))) return RenameResult::Taken;
    if (::rename(from.c_str(), to.c_str()) == 0) return RenameResult::Ok;
  }
  SetError(error, Errno(errno));
  return RenameResult::Failed;
}

std::filesystem::path KeepAside(const std::filesystem::path& file, std::string* error) {
  PosixFiles disk;
  return MoveToFreeName(disk, file, file.string() + ".corrupt-" + NowStamp(), "", error);
}

}  // namespace tessoro::platform
