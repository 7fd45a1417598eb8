// The browser crash reporter alone, for crash_test.mjs, over data files in
// memory that also copy every write into window.written, where the test
// reads them even after the module has stopped.
#include <emscripten.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/store/null_files.h"
#include "platform/web/web_crash_reporting.h"

// clang-format off
EM_JS(void, harness_written, (const char* file, const char* content), {
  (window.written = window.written || []).push([UTF8ToString(file), UTF8ToString(content)]);
});
// clang-format on

namespace {

struct CopiedFiles : tessoro::platform::NullFiles {
  bool WriteAtomically(const std::filesystem::path& file, std::string_view content, std::string* error) override {
    if (!NullFiles::WriteAtomically(file, content, error)) return false;
    harness_written(file.c_str(), std::string(content).c_str());
    return true;
  }
};

// Both live as long as the page.
std::unique_ptr<CopiedFiles> gFiles;
std::unique_ptr<tessoro::platform::WebCrashReporting> gCrashes;

}  // namespace

extern "C" {

// An earlier run's report, and a marked one already under the name it would take.
EMSCRIPTEN_KEEPALIVE int harness_start() {
  gFiles = std::make_unique<CopiedFiles>();
  gFiles->files["crashes/crash-1.txt"] = "fault: earlier\n";
  gFiles->files["crashes/crash-1.seen"] = "fault: earliest\n";
  gFiles->files["crashes/notes.txt"] = "not a report\n";
  gCrashes = std::make_unique<tessoro::platform::WebCrashReporting>(*gFiles, "crashes", "9.9");
  gCrashes->Initialize("com.tessoro.block");
  gCrashes->EnableUncaughtExceptionHandler();
  return static_cast<int>(gCrashes->waiting().size());
}

EMSCRIPTEN_KEEPALIVE int harness_has(const char* file) { return gFiles->files.count(file) ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void harness_full() { gFiles->failWrites = true; }

// As the console's crash command: an exception nothing catches.
EMSCRIPTEN_KEEPALIVE void harness_terminate() {
  try {
    throw std::runtime_error("the board fell over");
  } catch (...) {
    std::terminate();
  }
}
}

int main() { return 0; }
