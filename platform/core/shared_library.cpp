/*
 * Wraps the dynamic loader so that failure comes back as null, with a message when error is given.
 */
#include "platform/core/shared_library.h"

#include <dlfcn.h>

namespace tessoro::platform {

void* OpenSharedLibrary(const char* file, std::string* error) {
  // RTLD_NOW resolves undefined symbols here, so an unmet one fails the open instead of a later
  // call.
  void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!lib && error) {
    const char* why = dlerror();
    *error = std::string("cannot load ") + file + " (" + (why ? why : "unknown reason") + ")";
  }
  return lib;
}

void CloseSharedLibrary(void* lib) {
  if (lib) dlclose(lib);
}

void* FindInLibrary(void* lib, const char* file, const char* name, std::string* error) {
  void* f = dlsym(lib, name);
  if (!f && error) *error = std::string(file) + " has no function " + name;
  return f;
}

}  // namespace tessoro::platform
