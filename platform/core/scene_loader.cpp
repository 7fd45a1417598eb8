/*
 * Turns scene JSON into live objects in two passes. The text is parsed and its outer shape
 * checked; then a Builder creates objects and components node by node, expanding template
 * references on the way, and queues the components. Their fields are bound once the tree stands,
 * and the finished objects are awakened last, after the lifecycle hold has ended. Faults in the
 * data are gathered in one list rather than ending the build at the first, and a build with faults
 * is destroyed instead of awakened. Whole scenes and single template instances share this path;
 * the camera colour is read straight from the JSON without building anything.
 */
#include "platform/core/scene_loader.h"

#include <functional>

#include <fmt/format.h>
#include <fstream>
#include <iterator>

#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace tessoro::platform {

// Gives null for a name without a factory; Node reports that as an unknown component type and goes
// on with the next component.
std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
  auto it = factories_.find(name);
  return it == factories_.end() ? nullptr : it->second();
}

// Only reads the bytes; ParseText does the checking. The error pointer may be null when the caller
// doesn't want the message.
bool SceneLoader::Parse(const std::filesystem::path& file, SceneData& out, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = fmt::format("{}: cannot be opened", file.string());
    return false;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return ParseText(file, text, out, error);
}

// The contents of out count only when this returns true: a failed shape check leaves the new JSON
// beside the previous file and name.
bool SceneLoader::ParseText(const std::filesystem::path& file, std::string_view text, SceneData& out,
                            std::string* error) {
  try {
    out.json = nlohmann::json::parse(text);
  } catch (const std::exception& e) {
    if (error) *error = fmt::format("{}: not valid JSON: {}", file.string(), e.what());
    return false;
  }
  if (!out.json.is_object() || !out.json.contains("objects") || !out.json["objects"].is_array()) {
    if (error) *error = fmt::format("{}: expected an object with an \"objects\" list", file.string());
    return false;
  }
  // Checked here because value() below throws when the key exists with another type; its default
  // covers only a missing key.
  if (out.json.contains("name") && !out.json["name"].is_string()) {
    if (error) *error = fmt::format("{}: field \"name\": expected the scene's name as a string", file.string());
    return false;
  }
  out.file = file.string();
  // Without a "name" the file name minus its extension is used: "levels/intro.json" gives "intro".
  out.name = out.json.value("name", file.stem().string());
  return true;
}

namespace {

// A text field, or def when it is missing or not text (the callers report it).
std::string TextOr(const nlohmann::json& n, const char* key, std::string def) {
  // The order matters: operator[] on a const JSON value needs an object that has the key, so both
  // are tested before the type is.
  if (!n.is_object() || !n.contains(key) || !n[key].is_string()) return def;
  return n[key].get<std::string>();
}

// A component created by Node whose fields are still to be bound. The data is a copy because the
// expanded JSON it comes from is local to Node and gone by the time BindAll runs.
struct PendingBind {
  Component* component;
  Object* object;
  nlohmann::json data;
  std::string where;
};

// The working state of one build. It is initialised by position as {scene, reg, file, {}, {}}, so
// a new or moved member means changing each place that makes a Builder.
struct Builder {
  Scene& scene;
  const ComponentRegistry& reg;
  std::string file;
  std::vector<std::string> errors;
  std::vector<PendingBind> binds;

  // Only records the fault. The caller goes on or gives up on its node, and whoever owns the
  // Builder must look at errors before using the result.
  void Fail(const std::string& where, const std::string& what) {
    errors.push_back(fmt::format("{}: {}: {}", file, where, what));
  }

  static bool Vec(const nlohmann::json& n, const char* key, Vec2& out) {
    // A missing key is no fault and leaves out untouched, so the preset or default already in it
    // stands.
    if (!n.contains(key)) return true;
    const auto& v = n[key];
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
  }

  // "anchor": a name for the common anchor presets.
  static bool Preset(const std::string& name, RectLayout& l) {
    struct P { const char* n; Vec2 min, max; };
    static const P presets[] = {
        {"center", {0.5f, 0.5f}, {0.5f, 0.5f}}, {"top", {0.5f, 1}, {0.5f, 1}},
        {"bottom", {0.5f, 0}, {0.5f, 0}},       {"left", {0, 0.5f}, {0, 0.5f}},
        {"right", {1, 0.5f}, {1, 0.5f}},        {"topleft", {0, 1}, {0, 1}},
        {"topright", {1, 1}, {1, 1}},           {"bottomleft", {0, 0}, {0, 0}},
        {"bottomright", {1, 0}, {1, 0}},        {"stretch", {0, 0}, {1, 1}},
        {"topstretch", {0, 1}, {1, 1}},         {"bottomstretch", {0, 0}, {1, 0}},
    };
    for (auto& p : presets)
      if (name == p.n) {
        l.anchorMin = p.min;
        l.anchorMax = p.max;
        // The pivot follows the anchor on an axis where both anchors meet and is centred on an
        // axis that stretches: "topstretch" has x from 0 to 1 and y at 1, giving pivot (0.5, 1).
        // "stretch" leaves the pivot it was given.
        if (name != "stretch") l.pivot = {p.min.x == p.max.x ? p.min.x : 0.5f, p.min.y == p.max.y ? p.min.y : 0.5f};
        return true;
      }
    return false;
  }

  // Merges a component list: a component of a type the base has takes the
  // override's fields over the base's; others are appended.
  static void MergeComponents(nlohmann::json& into, const nlohmann::json& over) {
    // A missing list arrives as null, made by operator[] in Expand, and starts out empty here.
    if (!into.is_array()) into = nlohmann::json::array();
    for (auto& oc : over) {
      bool merged = false;
      // The first entry of the same type takes the fields, and entries appended earlier in this
      // call are searched too. Two overrides of a type the base lacks therefore end up as one
      // component. Fields are replaced whole, not merged deeper.
      for (auto& bc : into)
        if (bc.is_object() && oc.is_object() && TextOr(bc, "type", "") == TextOr(oc, "type", "")) {
          for (auto& [k, v] : oc.items()) bc[k] = v;
          merged = true;
          break;
        }
      if (!merged) into.push_back(oc);
    }
  }

  static nlohmann::json* ChildByPath(nlohmann::json& node, std::string_view path) {
    // An empty path or "." stands for the node itself, and "Panel/./Icon" goes to Panel and then
    // Icon. Among siblings of the same name the last one is taken.
    nlohmann::json* cur = &node;
    while (!path.empty()) {
      const auto slash = path.find('/');
      const std::string part(path.substr(0, slash));
      path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
      if (part.empty() || part == ".") continue;
      nlohmann::json* next = nullptr;
      if (cur->contains("children") && (*cur)["children"].is_array())
        for (auto& ch : (*cur)["children"])
          if (TextOr(ch, "name", "") == part) next = &ch;
      if (!next) return nullptr;
      cur = next;
    }
    return cur;
  }

  // A node may start from a template: {"template": "Name", ...overrides}.
  // Top-level keys replace the template's, components merge by type, and
  // "set" reaches components of descendants: {"Child/Path": [components]}.
  bool Expand(const nlohmann::json& n, nlohmann::json& out, const std::string& path, int depth = 0) {
    if (!n.is_object() || !n.contains("template")) {
      out = n;
      return true;
    }
    // The depth grows by one per template followed, so a chain of nine passes and a template that
    // uses itself stops at depth 9 instead of recursing without end.
    if (depth > 8) {
      Fail(path, "templates nest too deep (a template that uses itself?)");
      return false;
    }
    const auto& tn = n["template"];
    auto t = tn.is_string() ? scene.FindTemplate(tn.get<std::string>()) : nullptr;
    if (!t) {
      Fail(path, fmt::format("no template named {}", tn.dump()));
      return false;
    }
    // The base is expanded first and the node's own keys are laid over it, so the entry nearest
    // the use wins: if the node uses A and A uses B, B's values give way to A's and A's to the
    // node's.
    if (!Expand(t->node(), out, path, depth + 1)) return false;
    for (auto& [k, v] : n.items()) {
      if (k == "template" || k == "set") continue;
      if (k == "components") MergeComponents(out["components"], v);
      else out[k] = v;
    }
    // Runs after the top-level keys, so a "children" list in the node has already replaced the
    // template's and is the one searched. Children are still as written here: Node expands them
    // later, so a path can't reach into what a child's own template would add.
    if (n.contains("set")) {
      if (!n["set"].is_object()) {
        Fail(path, "\"set\" must map child paths to component lists");
        return false;
      }
      for (auto& [childPath, comps] : n["set"].items()) {
        nlohmann::json* child = ChildByPath(out, childPath);
        if (!child || !comps.is_array()) {
          Fail(path, fmt::format("\"set\": no child \"{}\" in the template, or not a component list", childPath));
          continue;
        }
        MergeComponents((*child)["components"], comps);
      }
    }
    return true;
  }

  Object* Node(const nlohmann::json& raw, Object* parent, const std::string& parentPath) {
    nlohmann::json expanded;
    // The name may come from the template, which is not expanded yet, so this one serves just to
    // place errors raised by Expand.
    const std::string rawName = !raw.is_object()              ? "(not an object)"
                                : !raw.contains("name")        ? "(unnamed)"
                                : raw["name"].is_string()      ? raw["name"].get<std::string>()
                                                               : raw["name"].dump();
    if (!Expand(raw, expanded, parentPath.empty() ? rawName : parentPath + "/" + rawName)) return nullptr;
    const nlohmann::json& n = expanded;
    if (!n.is_object()) {
      Fail(parentPath, "an object entry must be a JSON object");
      return nullptr;
    }
    if (n.contains("name") && !n["name"].is_string()) {
      const std::string shown = n["name"].dump();
      Fail(parentPath.empty() ? shown : parentPath + "/" + shown, fmt::format("field \"name\": expected a string, not {}", shown));
      return nullptr;
    }
    const std::string name = n.value("name", std::string{});
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    if (name.empty()) {
      Fail(path.empty() ? "(top)" : path, "an object needs a \"name\"");
      return nullptr;
    }
    // From here on a bad field is recorded and the rest still read, so one load reports as much as
    // it can. A non-null result therefore doesn't mean the node was free of faults.
    Object& o = scene.CreateObject(name, parent);
    if (n.contains("active")) {
      if (!n["active"].is_boolean()) Fail(path, "\"active\" must be true or false");
      else o.SetActive(n["active"].get<bool>());
    }
    // A child of a UI object becomes one even without a "rect", with the default size of 100 by
    // 100.
    const bool ui = n.contains("rect") || (parent && parent->isUI());
    if (ui) {
      RectLayout l;
      l.sizeDelta = {100, 100};
      const nlohmann::json r = n.value("rect", nlohmann::json::object());
      if (!r.is_object()) Fail(path, "\"rect\" must be an object");
      if (r.contains("anchor")) {
        if (!r["anchor"].is_string() || !Preset(r["anchor"].get<std::string>(), l))
          Fail(path, fmt::format("unknown anchor {}", r["anchor"].dump()));
      }
      // Read after the preset, so explicit anchors and pivot override those of "anchor".
      if (!Vec(r, "anchorMin", l.anchorMin) || !Vec(r, "anchorMax", l.anchorMax) || !Vec(r, "pivot", l.pivot) ||
          !Vec(r, "pos", l.anchoredPosition) || !Vec(r, "size", l.sizeDelta))
        Fail(path, "rect fields anchorMin, anchorMax, pivot, pos, size must be [x, y]");
      o.MakeUI(l);
    }
    if (n.contains("position")) {
      const auto& p = n["position"];
      if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number())
        Fail(path, "\"position\" must be [x, y] or [x, y, z]");
      else
        o.SetLocalPosition({p[0].get<float>(), p[1].get<float>(), p.size() > 2 ? p[2].get<float>() : 0.f});
    }
    if (n.contains("rotation")) {
      if (!n["rotation"].is_number()) Fail(path, "\"rotation\" must be a number of degrees");
      else o.SetLocalRotation(n["rotation"].get<float>());
    }
    if (n.contains("scale")) {
      const auto& s = n["scale"];
      // A single number scales x and y alike and leaves z at 1: 2 gives (2, 2, 1).
      if (s.is_number()) o.SetLocalScale({s.get<float>(), s.get<float>(), 1});
      else if (s.is_array() && s.size() >= 2 && s[0].is_number() && s[1].is_number())
        o.SetLocalScale({s[0].get<float>(), s[1].get<float>(), s.size() > 2 ? s[2].get<float>() : 1.f});
      else Fail(path, "\"scale\" must be a number or [x, y]");
    }
    if (n.contains("components")) {
      if (!n["components"].is_array()) Fail(path, "\"components\" must be a list");
      else
        for (auto& c : n["components"]) {
          if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            Fail(path, "a component needs a \"type\"");
            continue;
          }
          const std::string type = c["type"].get<std::string>();
          auto comp = reg.Create(type);
          if (!comp) {
            Fail(path, fmt::format("unknown component type \"{}\"", type));
            continue;
          }
          Component& added = o.AddComponent(std::move(comp));
          if (c.contains("enabled")) {
            if (!c["enabled"].is_boolean()) Fail(path, fmt::format("{}: \"enabled\" must be true or false", type));
            else added.SetEnabled(c["enabled"].get<bool>());
          }
          // Binding waits until the whole tree has been created, so objects listed later in the
          // file exist by then.
          binds.push_back({&added, &o, c, fmt::format("{}: {}: {}", file, path, type)});
        }
    }
    if (n.contains("children")) {
      if (!n["children"].is_array()) Fail(path, "\"children\" must be a list");
      else
        for (auto& ch : n["children"]) Node(ch, &o, path);
    }
    return &o;
  }

  void BindAll() {
    for (auto& b : binds) {
      // Binding shares the Builder's error list, so its faults count against the build like those
      // found by Node.
      Fields f(b.data, *b.object, b.where, errors);
      try {
        b.component->Bind(f);
      } catch (const nlohmann::json::exception& e) {
        // A field of the wrong kind that the component read unchecked.
        errors.push_back(fmt::format("{}: a field has the wrong kind of value: {}", b.where, e.what()));
      }
    }
  }
};

}  // namespace

bool SceneLoader::Assemble(Scene& scene, const SceneData& data, const ComponentRegistry& reg, std::vector<Object*>& top,
                           std::string* error) {
  Builder b{scene, reg, data.file, {}, {}};
  top.clear();
  {
    // Covers creation and binding, so no component is awoken with unbound fields. The scope closes
    // before the callers awaken anything.
    Scene::LifecycleHold hold(scene);
    if (data.json.contains("templates")) {
      const auto& t = data.json["templates"];
      if (!t.is_object()) b.Fail("templates", "must be an object of name: object");
      else
        for (auto& [name, node] : t.items()) scene.AddTemplate(name, std::make_shared<Template>(name, node, data.file));
      if (t.is_object())
        for (auto& [name, node] : t.items()) {
          // Build each template once, off-scene, so its faults show at load time.
          Builder check{scene, reg, data.file, {}, {}};
          // The separate Builder keeps the probe's components out of b.binds; they are bound right
          // here and not again with the scene's own.
          Object* probe = check.Node(node, nullptr, "templates/" + name);
          check.BindAll();
          for (auto& e : check.errors) b.errors.push_back(e);
          // Destroy marks the probe at once, but its memory goes at the next FlushDestroyed.
          if (probe) scene.Destroy(probe);
        }
    }
    // Relies on ParseText having made sure that "objects" exists and is a list.
    for (auto& n : data.json["objects"])
      if (Object* o = b.Node(n, nullptr, "")) top.push_back(o);
    // With faults already found the objects are thrown away below, so binding them is skipped.
    if (b.errors.empty()) b.BindAll();
  }
  if (!b.errors.empty()) {
    for (Object* o : top) scene.Destroy(o);
    // Frees the rejected objects now instead of at the end of the frame. A game time of 0 keeps
    // timed destructions with a later deadline waiting. The pointers in top dangle after this,
    // hence the clear.
    scene.FlushDestroyed(0);
    top.clear();
    std::string all;
    // At most eight faults are spelled out: eleven give eight lines and "(and 3 more)".
    for (std::size_t i = 0; i < b.errors.size() && i < 8; ++i) all += (i ? "\n" : "") + b.errors[i];
    if (b.errors.size() > 8) all += fmt::format("\n(and {} more)", b.errors.size() - 8);
    if (error) *error = all;
    return false;
  }
  return true;
}

bool SceneLoader::Build(Scene& scene, const SceneData& data, const ComponentRegistry& reg, std::string* error) {
  std::vector<Object*> top;
  if (!Assemble(scene, data, reg, top, error)) return false;
  // Awakening starts only after all top-level objects are built and bound, so the first one
  // awakened doesn't meet half-made neighbours.
  for (Object* o : top) scene.Awaken(*o);
  return true;
}

// Builds one template under parent, or under the scene's root when that is null. Faults go to the
// log and the result is null.
Object* SceneLoader::Instantiate(Scene& scene, const Template& t, const ComponentRegistry& reg, Object* parent) {
  Builder b{scene, reg, t.file(), {}, {}};
  Object* o = nullptr;
  {
    Scene::LifecycleHold hold(scene);
    o = b.Node(t.node(), parent, "templates/" + t.name());
    if (o) b.BindAll();
  }
  if (!o || !b.errors.empty()) {
    for (auto& e : b.errors) log::Error("{}", e);
    // No flush here, unlike in Assemble: a frame step may be walking raw component pointers, so
    // freeing is left to the scene's next FlushDestroyed.
    if (o) scene.Destroy(o);
    return nullptr;
  }
  scene.Awaken(*o);
  return o;
}

std::optional<Color> SceneLoader::CameraBackground(const SceneData& data) {
  // Searches depth first and gives the first usable colour. It sees the JSON as written, so a
  // camera that comes from a template is not found.
  std::function<std::optional<Color>(const nlohmann::json&)> find = [&](const nlohmann::json& n) -> std::optional<Color> {
    if (!n.is_object()) return std::nullopt;
    if (auto c = n.find("components"); c != n.end() && c->is_array())
      for (auto& comp : *c)
        if (comp.is_object() && comp.value("type", "") == "Camera") {
          const auto b = comp.find("background");
          // Ends the search of this node and its children; the caller's loop goes on with the next
          // sibling.
          if (b == comp.end() || !b->is_array() || b->size() < 3) return std::nullopt;
          for (auto& v : *b)
            if (!v.is_number()) return std::nullopt;
          // The colour is opaque whatever the list says: [20, 30, 40, 128] gives alpha 255, though
          // a fourth value must still be a number.
          return Color::FromRgba8((*b)[0].get<int>(), (*b)[1].get<int>(), (*b)[2].get<int>(), 255);
        }
    if (auto ch = n.find("children"); ch != n.end() && ch->is_array())
      for (auto& x : *ch)
        if (auto c = find(x)) return c;
    return std::nullopt;
  };
  if (!data.json.is_object() || !data.json.contains("objects") || !data.json["objects"].is_array()) return std::nullopt;
  for (auto& o : data.json["objects"])
    if (auto c = find(o)) return c;
  return std::nullopt;
}

}  // namespace tessoro::platform
