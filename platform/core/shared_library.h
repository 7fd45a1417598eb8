// Libraries opened by name at run time rather than linked: what the window
// does not need to show its first colour is mapped after it.
#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace tessoro::platform {

// Opens `file` for the rest of the run (its code may run until the program
// ends); null, with *error naming the file and the loader's reason, when it
// cannot.
void* OpenSharedLibrary(const char* file, std::string* error);

// Closes a library none of whose functions will be called again.
void CloseSharedLibrary(void* lib);

// The address of `name` in `lib`, or null with *error naming the file and
// the function it lacks.
void* FindInLibrary(void* lib, const char* file, const char* name, std::string* error);

// The same, typed as the function pointer it is stored in.
template <typename F>
bool FindFunction(void* lib, const char* file, const char* name, F*& out, std::string* error) {
  out = reinterpret_cast<F*>(FindInLibrary(lib, file, name, error));
  return out != nullptr;
}

// Opens `file` and fills a table of its functions with `fill(table, find)`,
// where find(name, member) looks up one and says whether it is there; the
// library is closed again when one is missing.
template <typename Table, typename Fill>
std::unique_ptr<const Table> OpenFunctionTable(const char* file, std::string* error, Fill fill) {
  void* lib = OpenSharedLibrary(file, error);
  if (!lib) return nullptr;
  auto t = std::make_unique<Table>();
  auto find = [&](const char* name, auto*& out) { return FindFunction(lib, file, name, out, error); };
  if (!fill(*t, find)) {
    CloseSharedLibrary(lib);
    return nullptr;
  }
  return t;
}

// A table opened once for the whole run (thread-safe): later calls give the
// same table and, on failure, the same error.
template <typename Table>
class OpenedOnce {
 public:
  // `open(error)` makes the table the first time.
  template <typename Open>
  const Table* Get(Open open, std::string* error) {
    std::call_once(once_, [&] { table_ = open(&why_).release(); });
    if (!table_ && error) *error = why_;
    return table_;
  }

 private:
  std::once_flag once_;
  // Never freed: a thread still decoding as the program exits (the music's)
  // calls through it after the statics are destroyed, as the library it
  // points into stays open too.
  const Table* table_ = nullptr;
  std::string why_;
};

}  // namespace tessoro::platform
