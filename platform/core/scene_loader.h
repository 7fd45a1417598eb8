// Scenes are data: a JSON file lists the objects of a scene (name, activity,
// transform or UI rectangle, components with their fields, children) and the
// templates the game creates objects from at run time. Building a template is
// a deep copy of its data: every object, component and child anew.
#pragma once

#include <filesystem>
#include <optional>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/core/object.h"

namespace tessoro::platform {

class Scene;

// Factories of component types by the name the scene data uses.
class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  template <class T>
  void Register(std::string name) {
    factories_[std::move(name)] = [] { return std::make_unique<T>(); };
  }
  std::unique_ptr<Component> Create(std::string_view name) const;
  bool Knows(std::string_view name) const { return factories_.find(name) != factories_.end(); }

 private:
  std::map<std::string, Factory, std::less<>> factories_;
};

class Template {
 public:
  Template(std::string name, nlohmann::json node, std::string file)
      : name_(std::move(name)), node_(std::move(node)), file_(std::move(file)) {}
  const std::string& name() const { return name_; }
  const nlohmann::json& node() const { return node_; }
  const std::string& file() const { return file_; }

 private:
  std::string name_;
  nlohmann::json node_;
  std::string file_;
};

// A parsed scene file (safe to produce on the loader thread).
struct SceneData {
  std::string name;
  std::string file;
  nlohmann::json json;
  std::vector<std::string> sprites;  // sprite names the scene refers to
  std::vector<std::string> clips;    // audio clip names the scene refers to
};

class SceneLoader {
 public:
  static bool Parse(const std::filesystem::path& file, SceneData& out, std::string* error);
  // The same for a scene file's text read by the caller (through the
  // engine's assets); `file` names it in messages and gives the default name.
  static bool ParseText(const std::filesystem::path& file, std::string_view text, SceneData& out,
                        std::string* error);
  // The background colour of the first camera in the scene data, if any: what
  // the window can show before the scene's images are decoded.
  static std::optional<Color> CameraBackground(const SceneData& data);
  // Builds every object and template of the data into the scene, then binds
  // fields and wakes the components. Refuses the whole scene on any fault.
  static bool Build(Scene& scene, const SceneData& data, const ComponentRegistry& reg, std::string* error);
  // Build without waking anything: the top objects are left in top for
  // Scene::Awaken, so a scene can be checked whole before it replaces another.
  static bool Assemble(Scene& scene, const SceneData& data, const ComponentRegistry& reg, std::vector<Object*>& top,
                       std::string* error);
  // Creates a fresh object tree from a template under parent (the scene root
  // when null). Returns null and logs when the template data is faulty.
  static Object* Instantiate(Scene& scene, const Template& t, const ComponentRegistry& reg, Object* parent);
};

}  // namespace tessoro::platform
