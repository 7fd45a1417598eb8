/*
 * Reads a file whole into memory, and replaces a file by writing a temporary one beside it and
 * renaming that over the target. The order of the write is what protects the old content: the data
 * is flushed and closed before the rename, since a crash could otherwise leave an empty or partial
 * file under the real name. Errors travel as text in *error, which may be null, and Fd closes the
 * descriptor on each early return.
 */
#include "platform/store/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

namespace tessoro::platform {
namespace {

std::string Errno(int code) {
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
  // The caller takes over closing; the destructor then sees -1 and leaves the number alone.
  int Release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

}  // namespace

ReadResult ReadWholeFile(const std::filesystem::path& file, std::string* content,
                         std::string* error) {
  content->clear();
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.fd < 0) {
    const int code = errno;
    // ENOTDIR: a parent is a plain file, so the file cannot exist either.
    if (code == ENOENT || code == ENOTDIR) return ReadResult::Missing;
    SetError(error, fmt::format("cannot be opened: {}", Errno(code)));
    return ReadResult::Failed;
  }
  struct stat info {};
  if (::fstat(fd.fd, &info) != 0) {
    SetError(error, fmt::format("cannot be examined: {}", Errno(errno)));
    return ReadResult::Failed;
  }
  // Opening a directory read-only succeeds, so it is told apart here and not by a failing read.
  if (S_ISDIR(info.st_mode)) {
    SetError(error, "is a directory, not a file");
    return ReadResult::Failed;
  }
  char buffer[16384];
  for (;;) {
    // One read may return less than the buffer holds, so only 0 means the end: 20000 bytes can
    // come as 16384, 3616 and then 0. An interrupted read matches no branch below and is simply
    // tried again.
    const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
    if (n > 0) {
      content->append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      SetError(error, fmt::format("cannot be read: {}", Errno(errno)));
      // A caller never gets the first part of a file as if it were the whole.
      content->clear();
      return ReadResult::Failed;
    }
  }
  return ReadResult::Ok;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content,
                         std::string* error) {
  std::filesystem::path tmp = file;
  // Being in the same folder keeps both names on one file system, which rename needs.
  tmp += ".tmp";

  // The error code comes in as an argument because unlink may overwrite errno before the text is
  // made.
  auto fail = [&](std::string_view step, int code) {
    ::unlink(tmp.c_str());
    SetError(error, fmt::format("{} {}: {}", step, tmp.string(), Errno(code)));
    return false;
  };

  Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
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
    // A write may take only part: of 10000 bytes with 4096 taken, 5904 remain for the next round.
    data += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd.fd) != 0) return fail("cannot flush", errno);
  // Released before the result is known, so a failed close is not repeated by the destructor.
  if (::close(fd.Release()) != 0) return fail("cannot close", errno);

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
  // A bare file name has an empty parent path, which open would refuse.
  if (dir.empty()) dir = ".";
  Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.fd >= 0) ::fsync(dirFd.fd);
  return true;
}

}  // namespace tessoro::platform
