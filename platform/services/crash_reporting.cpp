#include "platform/services/crash_reporting.h"

#include <exception>

#include <fmt/format.h>

namespace tessoro::platform {

std::string DescribeTerminate() {
  if (auto e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      return fmt::format("uncaught exception: {}", ex.what());
    } catch (...) {
      return "uncaught exception of an unknown type";
    }
  }
  return "terminate without an active exception";
}

}  // namespace tessoro::platform
