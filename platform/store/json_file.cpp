#include "platform/store/json_file.h"

#include <fmt/format.h>

namespace tessoro::platform {

std::string Shorten(std::string_view text, std::size_t max) {
  if (text.size() <= max) return std::string(text);
  size_t cut = max;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

bool ParseJsonText(std::string_view text, nlohmann::json* out, std::string* fault,
                   const JsonLimits& limits) {
  if (text.size() > limits.maxBytes) {
    *fault = fmt::format("is larger than {} bytes", limits.maxBytes);
    return false;
  }
  // The callback sees every array and object as it opens, with the number of
  // containers around it; refusing there keeps the deep part from ever being
  // built (the parser itself keeps its nesting on the heap).
  bool tooDeep = false;
  const auto depthCheck = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    if (event != nlohmann::json::parse_event_t::object_start &&
        event != nlohmann::json::parse_event_t::array_start) {
      return !tooDeep;
    }
    if (depth >= limits.maxDepth) tooDeep = true;
    return !tooDeep;
  };
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(text.begin(), text.end(), depthCheck);
  } catch (const nlohmann::json::exception& e) {
    // The library prefixes "[json.exception.x.y] " and quotes what it last
    // read, which can be a whole line of the file.
    std::string message = e.what();
    if (!message.empty() && message.front() == '[') {
      const size_t close = message.find("] ");
      if (close != std::string::npos) message.erase(0, close + 2);
    }
    *fault = fmt::format("is not valid JSON ({})", Shorten(message, 160));
    return false;
  }
  if (tooDeep) {
    *fault = fmt::format("nests arrays and objects deeper than {} levels", limits.maxDepth);
    return false;
  }
  *out = std::move(value);
  return true;
}

ReadResult ReadJsonFile(Files& files, const std::filesystem::path& file, nlohmann::json* out, std::string* fault,
                        const JsonLimits& limits) {
  std::string text;
  const ReadResult read = files.Read(file, &text, fault, limits.maxBytes);
  if (read != ReadResult::Ok) return read;
  return ParseJsonText(text, out, fault, limits) ? ReadResult::Ok : ReadResult::Failed;
}

}  // namespace tessoro::platform
