/*
 * Reads typed values from a component's JSON and turns faults into messages in the caller's list.
 * The plain readers look a key up through Get: an absent key quietly gives the default, while a
 * value of the wrong type records an error and gives the default as well, so binding goes on and
 * one load can report several faults. References to other objects go through Resolve, which walks
 * a path from the component's own object or from the scene root.
 */
#include "platform/core/fields.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace tessoro::platform {

// The JSON, the object and the error list are held by reference and must outlive this reader.
Fields::Fields(const nlohmann::json& data, Object& self, std::string where, std::vector<std::string>& errors)
    : data_(data), self_(self), where_(std::move(where)), errors_(errors) {}

// Data that is not an object, null included, reads as having no fields. The pointer leads into
// data_ and is good only as long as that is.
const nlohmann::json* Fields::Get(std::string_view key) const {
  if (!data_.is_object()) return nullptr;
  auto it = data_.find(key);
  return it == data_.end() ? nullptr : &*it;
}

bool Fields::Has(std::string_view key) const { return Get(key) != nullptr; }

void Fields::Error(std::string_view key, std::string_view what) {
  errors_.push_back(fmt::format("{}: field \"{}\": {}", where_, key, what));
}

float Fields::FloatOr(std::string_view key, float def) {
  const auto* v = Get(key);
  if (!v) return def;
  if (!v->is_number()) {
    Error(key, "expected a number");
    return def;
  }
  return v->get<float>();
}

int Fields::IntOr(std::string_view key, int def) {
  const auto* v = Get(key);
  if (!v) return def;
  // Stricter than FloatOr, which takes 3 as well as 3.5: here 3.0 is refused, since the parser
  // stores it as a floating-point number.
  if (!v->is_number_integer()) {
    Error(key, "expected a whole number");
    return def;
  }
  return v->get<int>();
}

bool Fields::BoolOr(std::string_view key, bool def) {
  const auto* v = Get(key);
  if (!v) return def;
  if (!v->is_boolean()) {
    Error(key, "expected true or false");
    return def;
  }
  return v->get<bool>();
}

std::string Fields::StringOr(std::string_view key, std::string def) {
  const auto* v = Get(key);
  if (!v) return def;
  if (!v->is_string()) {
    Error(key, "expected a string");
    return def;
  }
  return v->get<std::string>();
}

namespace {
bool NumberArray(const nlohmann::json& v, std::size_t minN, std::size_t maxN) {
  if (!v.is_array() || v.size() < minN || v.size() > maxN) return false;
  for (auto& e : v)
    if (!e.is_number()) return false;
  return true;
}
}  // namespace

Color Fields::ColorOr(std::string_view key, Color def) {
  const auto* v = Get(key);
  if (!v) return def;
  // [r, g, b] or [r, g, b, a] in 0..255, or "#rrggbb" / "#rrggbbaa".
  if (v->is_string()) {
    const std::string s = v->get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      // "#ff8000" parses to 0xff8000, and the shifts by 16, 8 and 0 give 255, 128 and 0. With
      // eight digits the alpha takes the low byte, so red moves up to bit 24. An exception falls
      // through to the error below.
      try {
        const unsigned long n = std::stoul(s.substr(1), nullptr, 16);
        if (s.size() == 7) return Color::FromRgba8((n >> 16) & 255, (n >> 8) & 255, n & 255);
        return Color::FromRgba8((n >> 24) & 255, (n >> 16) & 255, (n >> 8) & 255, n & 255);
      } catch (const std::exception&) {
      }
    }
    Error(key, "expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]");
    return def;
  }
  if (!NumberArray(*v, 3, 4)) {
    Error(key, "expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]");
    return def;
  }
  // Fractions are cut off, so 127.9 becomes 127; three numbers give an alpha of 255.
  return Color::FromRgba8((*v)[0].get<int>(), (*v)[1].get<int>(), (*v)[2].get<int>(),
                          v->size() == 4 ? (*v)[3].get<int>() : 255);
}

Vec2 Fields::Vec2Or(std::string_view key, Vec2 def) {
  const auto* v = Get(key);
  if (!v) return def;
  if (!NumberArray(*v, 2, 2)) {
    Error(key, "expected [x, y]");
    return def;
  }
  return {(*v)[0].get<float>(), (*v)[1].get<float>()};
}

Vec3 Fields::Vec3Or(std::string_view key, Vec3 def) {
  const auto* v = Get(key);
  if (!v) return def;
  if (!NumberArray(*v, 2, 3)) {
    Error(key, "expected [x, y] or [x, y, z]");
    return def;
  }
  // A missing z becomes 0, not the default's z: [4, 5] gives (4, 5, 0).
  return {(*v)[0].get<float>(), (*v)[1].get<float>(), v->size() == 3 ? (*v)[2].get<float>() : 0.f};
}

// Each leading "../" climbs one parent and the rest is looked up from there. From /A/B, "../../D"
// goes to A, then to the root, then finds D. Climbing past the root gives null, and an empty rest
// or "." means the object reached.
Object* Fields::Resolve(Object& from, std::string_view path) {
  if (path.starts_with('/')) return from.scene().root().Find(path.substr(1));
  Object* cur = &from;
  while (true) {
    if (path.starts_with("./")) {
      path.remove_prefix(2);
    } else if (path.starts_with("../")) {
      cur = cur->parent();
      if (!cur) return nullptr;
      path.remove_prefix(3);
    } else if (path == "..") {
      return cur->parent();
    } else {
      break;
    }
  }
  return path.empty() || path == "." ? cur : cur->Find(path);
}

// Null counts as absent, so data can name an optional reference and leave it empty. A path that
// leads nowhere is an error even when the reference is optional.
ObjectRef Fields::ObjectAt(std::string_view key, bool required) {
  const auto* v = Get(key);
  if (!v || v->is_null()) {
    if (required) Error(key, "missing");
    return {};
  }
  if (!v->is_string()) {
    Error(key, "expected an object path");
    return {};
  }
  Object* o = Resolve(self_, v->get<std::string>());
  if (!o) {
    Error(key, fmt::format("no object at \"{}\"", v->get<std::string>()));
    return {};
  }
  return o->ref();
}

std::vector<ObjectRef> Fields::ObjectsAt(std::string_view key) {
  std::vector<ObjectRef> out;
  const auto* v = Get(key);
  if (!v || !v->is_array()) {
    Error(key, "expected a list of object paths");
    return out;
  }
  for (auto& e : *v) {
    // Entries that fail are left out, so the result can be shorter than the list and later
    // positions shift.
    Object* o = e.is_string() ? Resolve(self_, e.get<std::string>()) : nullptr;
    if (!o) Error(key, fmt::format("no object at {}", e.dump()));
    else out.push_back(o->ref());
  }
  return out;
}

std::shared_ptr<const Template> Fields::TemplateAt(std::string_view key, bool required) {
  const auto* v = Get(key);
  if (!v) {
    if (required) Error(key, "missing");
    return nullptr;
  }
  // Unlike in ObjectAt, an explicit null is a fault here even when the template is optional.
  if (!v->is_string()) {
    Error(key, "expected a template name");
    return nullptr;
  }
  auto t = self_.scene().FindTemplate(v->get<std::string>());
  if (!t) Error(key, fmt::format("no template named \"{}\"", v->get<std::string>()));
  return t;
}

// An absent key gives an empty handler without an error. The name is filled in before the argument
// and target are checked, so after a fault it may be set while target is not; target is set only
// on full success.
Fields::BoundHandler Fields::HandlerAt(std::string_view key) {
  BoundHandler h;
  const auto* v = Get(key);
  if (!v) return h;
  if (!v->is_object() || !v->contains("handler") || !(*v)["handler"].is_string()) {
    Error(key, "expected {\"target\": path, \"handler\": name, \"arg\": number}");
    return h;
  }
  h.name = (*v)["handler"].get<std::string>();
  if (v->contains("arg")) {
    if (!(*v)["arg"].is_number_integer()) {
      Error(key, "arg must be a whole number");
      return h;
    }
    h.arg = (*v)["arg"].get<int>();
    h.hasArg = true;
  }
  Object* target = &self_;
  if (v->contains("target")) {
    if (!(*v)["target"].is_string() || !(target = Resolve(self_, (*v)["target"].get<std::string>()))) {
      Error(key, fmt::format("no target object at {}", (*v)["target"].dump()));
      return h;
    }
  }
  // Components are tried in their order on the object, so if two offer the same handler name, the
  // earlier one is bound.
  for (auto& c : target->components()) {
    const HandlerTable* table = c->Handlers();
    if (table && table->find(h.name) != table->end()) {
      h.target = Ref<Component>(target->weak_from_this(), c.get());
      return h;
    }
  }
  Error(key, fmt::format("no component on \"{}\" has a handler named \"{}\"", target->Path(), h.name));
  return h;
}

}  // namespace tessoro::platform
