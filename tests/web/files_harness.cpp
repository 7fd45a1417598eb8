// The browser's data files alone, for files_test.mjs: the page calls these
// through ccall on the real localStorage.
#include <emscripten.h>

#include <string>

#include "platform/web/web_files.h"

namespace {
tessoro::platform::WebFiles gFiles;  // lives as long as the page

// "" when done, else the error; the page copies it before the next call.
std::string gAnswer;
const char* Answer(bool ok, const std::string& error) {
  gAnswer = ok ? std::string() : error;
  return gAnswer.c_str();
}
}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void harness_spare(const char* file) { gFiles.MaySpareOldLines(file); }

EMSCRIPTEN_KEEPALIVE const char* harness_write(const char* file, const char* content) {
  std::string error;
  const bool ok = gFiles.WriteAtomically(file, content, &error);
  return Answer(ok, error);
}

EMSCRIPTEN_KEEPALIVE const char* harness_append(const char* file, const char* content) {
  std::string error;
  const bool ok = gFiles.Append(file, content, &error);
  return Answer(ok, error);
}
}

int main() { return 0; }
