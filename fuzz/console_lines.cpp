// The console: every line of the input is a command to one headless game,
// and every reply must be a JSON object whose "ok" is true or false, a
// refusal with its reason. A reply that says "internal error" is a fault
// that escaped the command's own checks.
//
// Lines that end the process or write where they are told (crash, quit,
// screenshot) are left out, and so are runs of frames longer than a few
// seconds of game time: they are slow, not wrong.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/headless.h"
#include "fuzz/fuzz_support.h"

namespace {

HeadlessSession& Session() {
  static HeadlessSession* session = [] {
    Options o;
    o.headless = true;
    o.dataDir = tessoro::fuzz::FreshDir("console-data");
    o.seed = 11;
    o.seedGiven = true;
    o.ads = "on";
    auto* s = new HeadlessSession(o);
    if (!s->ok()) {
      std::fprintf(stderr, "the headless game did not start: %s\n", s->error().c_str());
      std::abort();
    }
    return s;
  }();
  return *session;
}

bool Skipped(const std::string& line) {
  std::istringstream words(line);
  std::string command, arg;
  words >> command >> arg;
  if (command == "crash" || command == "quit" || command == "screenshot" || command == "bot") return true;
  const double n = std::strtod(arg.c_str(), nullptr);
  if (command == "frames") return n > 600;
  if (command == "advance" || command == "settle") return n > 10;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  HeadlessSession& session = Session();
  std::istringstream in(std::string(tessoro::fuzz::AsText(data, size)));
  std::string line;
  for (int n = 0; n < 64 && std::getline(in, line); ++n) {
    if (line.find_first_not_of(" \t\r") == std::string::npos || Skipped(line)) continue;
    const auto reply = session.Command(line);
    const std::string text = reply.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    const auto back = nlohmann::json::parse(text, nullptr, false);
    const bool ok = back.is_object() && back.contains("ok") && back["ok"].is_boolean();
    const bool refused = ok && !back["ok"].get<bool>();
    const bool explained = !refused || (back.contains("error") && back["error"].is_string() &&
                                        !back["error"].get<std::string>().empty() &&
                                        back["error"].get<std::string>().rfind("internal error", 0) != 0);
    if (!ok || !explained) {
      std::fprintf(stderr, "console line \"%s\" -> %s\n", line.c_str(), text.c_str());
      std::abort();
    }
  }
  return 0;
}
