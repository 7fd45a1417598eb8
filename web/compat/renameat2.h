// Emscripten's C library has no renameat2 (Linux's rename that refuses to
// replace). This one answers ENOSYS, so its callers take the way they take
// on a file system without it: look first, then rename. Included ahead of
// every file of the browser build (web/deps.cmake).
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>

#define RENAME_NOREPLACE (1 << 0)

static inline int renameat2(int, const char*, int, const char*, unsigned) {
  errno = ENOSYS;
  return -1;
}
