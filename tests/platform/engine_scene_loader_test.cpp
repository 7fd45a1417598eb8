// Scenes as data: templates and overrides, run-time copies of templates, and
// the faults a scene file is refused for.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "engine_test_support.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/core/scene_loader.h"
#include "platform/audio/null_audio.h"
#include "platform/core/background_jobs.h"
#include "platform/store/null_files.h"

namespace tessoro::platform {
namespace {

using testing::Config;
using testing::ScratchDir;

// Writes small scene files as JSON into a scratch folder, parses them into scene data, builds that
// into an engine's scene through the component registry, and checks the resulting tree. Two probe
// components record what was bound and when they woke, so the tests can tell binding from waking.
// The wake counter here is shared by all probes and set back to zero by every new Rig, so its
// counts hold for one engine at a time. Refused scenes go the same way and must leave neither
// objects nor wakes behind. The last test skips the Rig and feeds an engine through a file backend
// it fills itself.
int g_awakes = 0;

// Reads one field of each kind and remembers what it saw when it woke.
class Linker : public Component {
 public:
  ObjectRef target;
  float speed = 0;
  int count = 0;
  std::string label;
  std::shared_ptr<const Template> spawn;
  // Writing class Clicker here also declares that name in the enclosing namespace, which is needed
  // because the class is defined only after this one.
  std::vector<Ref<class Clicker>> clickers;
  bool bound = false;
  int awakes = 0;
  bool boundAtAwake = false;
  bool targetBoundAtAwake = false;

  void Bind(Fields& f) override {
    target = f.ObjectAt("target", false);
    speed = f.FloatOr("speed", 0);
    count = f.IntOr("count", 0);
    label = f.StringOr("label", "");
    // The Card template gives no spawn and its scene still loads, so with false a missing field is
    // no fault. A name that is given but matches no template still is one.
    spawn = f.TemplateAt("spawn", false);
    // The list is asked for only when the field is present; otherwise clickers stays empty.
    if (f.raw().contains("clickers")) clickers = f.ComponentsAt<Clicker>("clickers");
    bound = true;
  }
  void Awake() override {
    // The global count outlives the objects, so a test can still read it after a refused load has
    // left no component to ask.
    ++g_awakes;
    ++awakes;
    boundAtAwake = bound;
    // Starts as true so that having no target, or a target without a Linker, does not count as a
    // failure. Only a target whose own Linker has not been bound yet turns it false.
    targetBoundAtAwake = true;
    if (target)
      if (auto* other = target->GetComponent<Linker>()) targetBoundAtAwake = other->bound;
  }
};

// A component that offers one handler, Hit, by name. It serves as the list target and handler
// owner in the fault cases, and as the component that overrides add to template copies.
class Clicker : public Component {
 public:
  std::vector<int> args;
  const HandlerTable* Handlers() const override {
    // Static because the caller gets a pointer to it; one table serves every Clicker. The handler
    // captures nothing and is handed the component to act on, so the cast down holds only if that
    // component is a Clicker.
    static const HandlerTable table = {
        {"Hit", [](Component& c, int arg) { static_cast<Clicker&>(c).args.push_back(arg); }}};
    return &table;
  }
};

struct Rig {
  // Declared before the engine because the engine's configuration needs the path while it is
  // constructed. Members are destroyed in reverse order, so the folder also outlasts the engine.
  ScratchDir dir;
  Engine engine{Config(dir.path())};
  Rig() {
    // The registered string is what a scene file writes as the component's type, so the names here
    // and in the JSON texts must match.
    engine.registry().Register<Linker>("Linker");
    engine.registry().Register<Clicker>("Clicker");
    g_awakes = 0;
  }
  std::filesystem::path Write(const std::string& name, const std::string& text) {
    const auto file = dir.path() / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // parser reads the whole text.
    std::ofstream(file) << text;
    return file;
  }
  // Parses and builds; the error text is left in error.
  bool Load(const std::string& text, std::string* error, const std::string& name = "scene.json") {
    SceneData data;
    // A file that does not parse returns here, before the scene is touched. Either stage may
    // therefore be the one that filled error.
    if (!SceneLoader::Parse(Write(name, text), data, error)) return false;
    return SceneLoader::Build(engine.scene(), data, engine.registry(), error);
  }
  Scene& scene() { return engine.scene(); }
  // Objects at the top that are not on their way out.
  std::vector<std::string> LiveTop() {
    std::vector<std::string> names;
    for (auto& o : scene().root().children())
      if (!o->destroyed()) names.push_back(o->name());
    return names;
  }
};

// Takes the result of a Find directly, null included. It throws instead of returning null, so a
// missing object or component fails the test with a message rather than with a null dereference.
template <class T>
T& Get(Object* o) {
  if (!o) throw std::runtime_error("no such object");
  T* c = o->GetComponent<T>();
  if (!c) throw std::runtime_error("no such component on " + o->Path());
  return *c;
}

// Reference paths start from the object that holds them: "Face" is a child, ".." the parent, "."
// the object itself, and a leading "/" starts at the top of the scene. In a node made from a
// template, "components" overrides the copy's own components, while "set" is keyed by child and
// overrides theirs. Ace, for example, changes its speed from 1 to 5 and keeps the label "base",
// and its Face gets a new label but keeps speed 2.
const char* const kCards = R"({
  "name": "cards",
  "templates": {
    "Card": {
      "name": "Card",
      "rect": {"size": [80, 120]},
      "components": [{"type": "Linker", "speed": 1, "label": "base", "target": "Face"}],
      "children": [
        {"name": "Face", "components": [{"type": "Linker", "label": "face", "speed": 2, "target": ".."}]},
        {"name": "Back", "active": false, "components": [{"type": "Linker", "label": "back", "target": "."}]}
      ]
    },
    "Joker": {"template": "Card", "name": "Joker", "set": {"Face": [{"type": "Linker", "label": "joker"}]}}
  },
  "objects": [
    {"name": "World", "position": [1, 2, 3], "rotation": 45, "scale": 2,
     "components": [{"type": "Linker", "count": 7, "spawn": "Card", "target": "/Canvas/Ace/Face"}]},
    {"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
      {"template": "Card", "name": "Ace", "rect": {"anchor": "topleft", "pos": [10, -10], "size": [80, 120]},
       "components": [{"type": "Linker", "speed": 5}, {"type": "Clicker"}],
       "set": {"Face": [{"type": "Linker", "label": "ace face"}], "Back": [{"type": "Clicker"}]}},
      {"template": "Card", "name": "Two"}
    ]}
  ]
})";

// Loads the card scene once and compares the overridden copy, the plain copy and the hand-written
// object with what the JSON says, then looks at the wake order and at what is left in the scene.
TEST(EngineSceneLoader, TemplatesAndOverridesBuildTheExpectedTree) {
  Rig rig;
  std::string error;
  ASSERT_TRUE(rig.Load(kCards, &error)) << error;
  Scene& s = rig.scene();

  Object* ace = s.Find("Canvas/Ace");
  ASSERT_NE(ace, nullptr);
  Linker& aceL = Get<Linker>(ace);
  EXPECT_EQ(aceL.speed, 5);          // overridden
  EXPECT_EQ(aceL.label, "base");     // kept from the template
  EXPECT_EQ(aceL.target.get(), s.Find("Canvas/Ace/Face"));
  EXPECT_NE(ace->GetComponent<Clicker>(), nullptr);  // added by the override
  EXPECT_EQ(ace->components().size(), 2u);           // merged by type, not doubled
  ASSERT_TRUE(ace->isUI());
  // "topleft" becomes x 0 and y 1, so anchors count upwards from the bottom and the y of -10 lies
  // below the top edge.
  EXPECT_EQ(ace->rect().anchorMin, (Vec2{0, 1}));
  EXPECT_EQ(ace->rect().anchoredPosition, (Vec2{10, -10}));

  Linker& aceFace = Get<Linker>(s.Find("Canvas/Ace/Face"));
  EXPECT_EQ(aceFace.label, "ace face");
  // The override for Face names only the label, so the speed still comes from the template.
  EXPECT_EQ(aceFace.speed, 2);
  EXPECT_EQ(aceFace.target.get(), ace);
  Object* aceBack = s.Find("Canvas/Ace/Back");
  ASSERT_NE(aceBack, nullptr);
  EXPECT_FALSE(aceBack->activeSelf());
  EXPECT_NE(aceBack->GetComponent<Clicker>(), nullptr);
  EXPECT_EQ(Get<Linker>(aceBack).awakes, 0);  // inactive: not woken yet
  // The reference is already resolved although Back has not woken, because binding does not wait
  // for an object to become active.
  EXPECT_EQ(Get<Linker>(aceBack).target.get(), aceBack);

  // The other copy is untouched by Ace's overrides.
  Object* two = s.Find("Canvas/Two");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(Get<Linker>(two).speed, 1);
  EXPECT_EQ(Get<Linker>(two).target.get(), s.Find("Canvas/Two/Face"));
  EXPECT_EQ(Get<Linker>(s.Find("Canvas/Two/Face")).label, "face");
  EXPECT_EQ(s.Find("Canvas/Two/Back")->GetComponent<Clicker>(), nullptr);
  EXPECT_EQ(two->GetComponent<Clicker>(), nullptr);
  // Two gives no rect of its own, so the size is the template's.
  EXPECT_EQ(two->rect().sizeDelta, (Vec2{80, 120}));

  Object* world = s.Find("World");
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->localPosition(), (Vec3{1, 2, 3}));
  EXPECT_EQ(world->localRotation(), 45);
  // A single number scales x and y only; z stays 1.
  EXPECT_EQ(world->localScale(), (Vec3{2, 2, 1}));
  Linker& worldL = Get<Linker>(world);
  EXPECT_EQ(worldL.count, 7);
  // Compares pointers: the field holds the very template the scene keeps, not a copy of it.
  EXPECT_EQ(worldL.spawn, s.FindTemplate("Card"));
  EXPECT_EQ(worldL.target.get(), s.Find("Canvas/Ace/Face"));  // a later object, by absolute path
  ASSERT_NE(s.FindTemplate("Card"), nullptr);
  EXPECT_EQ(s.FindTemplate("Card")->file(), (rig.dir.path() / "scene.json").string());

  // Every field was bound before any component woke.
  for (const char* path : {"World", "Canvas/Ace", "Canvas/Ace/Face", "Canvas/Two", "Canvas/Two/Face"}) {
    SCOPED_TRACE(path);
    Linker& l = Get<Linker>(s.Find(path));
    EXPECT_EQ(l.awakes, 1);
    EXPECT_TRUE(l.boundAtAwake);
    // A card's Linker and its Face's Linker point at each other, so whichever wakes first looks at
    // one that has not woken. Both can see a bound target only if the whole tree is bound before
    // the first wake.
    EXPECT_TRUE(l.targetBoundAtAwake);
  }

  rig.engine.Frame(1.0 / 60);
  EXPECT_EQ(rig.LiveTop(), (std::vector<std::string>{"World", "Canvas"}));
  // LiveTop leaves out objects marked as destroyed, so the plain child count is checked too; after
  // a frame it must hold nothing but the two objects from the file.
  EXPECT_EQ(s.root().children().size(), 2u) << "the load left objects behind in the scene";
  aceBack->SetActive(true);
  // Activating wakes the component within the call; no frame is needed in between.
  EXPECT_EQ(Get<Linker>(aceBack).awakes, 1);
}

// Takes two copies of one template, changes the first, then takes a third. The second shows that
// copies share nothing, and the third, made after the changes, shows that the template kept its
// own values.
TEST(EngineSceneLoader, InstantiateMakesAFreshDeepCopyWhoseReferencesStayInside) {
  Rig rig;
  std::string error;
  ASSERT_TRUE(rig.Load(kCards, &error)) << error;
  Scene& s = rig.scene();
  auto card = s.FindTemplate("Card");
  ASSERT_NE(card, nullptr);
  Object* canvas = s.Find("Canvas");

  Object* a = rig.engine.Instantiate(*card, canvas);
  Object* b = rig.engine.Instantiate(*card, canvas);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a, b);
  EXPECT_EQ(a->parent(), canvas);
  for (Object* copy : {a, b}) {
    SCOPED_TRACE(copy == a ? "first copy" : "second copy");
    Object* face = copy->Find("Face");
    ASSERT_NE(face, nullptr);
    // References must be resolved anew for each copy. If they were resolved once for the template,
    // both copies would point at the same Face.
    EXPECT_EQ(Get<Linker>(copy).target.get(), face);
    EXPECT_EQ(Get<Linker>(face).target.get(), copy);
    EXPECT_EQ(Get<Linker>(copy).awakes, 1);
    EXPECT_TRUE(Get<Linker>(copy).boundAtAwake);
    EXPECT_EQ(Get<Linker>(copy->Find("Back")).awakes, 0);
    EXPECT_EQ(Get<Linker>(copy->Find("Back")).target.get(), copy->Find("Back"));
  }
  EXPECT_NE(a->Find("Face"), b->Find("Face"));

  // Changing or destroying parts of one copy leaves the others and the template alone.
  Get<Linker>(a->Find("Face")).label = "changed";
  a->Find("Face")->SetLocalPosition({50, 50, 0});
  // Destroying only marks the object, so a frame follows to carry the removal out before the other
  // copies are looked at.
  s.Destroy(a->Find("Back"));
  rig.engine.Frame(1.0 / 60);
  EXPECT_EQ(Get<Linker>(b->Find("Face")).label, "face");
  ASSERT_NE(b->Find("Back"), nullptr);
  Object* c = rig.engine.Instantiate(*card, nullptr);
  ASSERT_NE(c, nullptr);
  // A null parent puts the copy at the top of the scene.
  EXPECT_EQ(c->parent(), &s.root());
  EXPECT_EQ(Get<Linker>(c->Find("Face")).label, "face");
  // Compared with the untouched second copy, since the first one's Face was moved to 50, 50.
  EXPECT_EQ(c->Find("Face")->localPosition(), b->Find("Face")->localPosition());
  ASSERT_NE(c->Find("Back"), nullptr);

  // A template built on a template.
  Object* joker = rig.engine.Instantiate(*s.FindTemplate("Joker"), canvas);
  ASSERT_NE(joker, nullptr);
  EXPECT_EQ(joker->name(), "Joker");
  EXPECT_EQ(Get<Linker>(joker->Find("Face")).label, "joker");
  // Joker overrides only its Face, so the label on its root comes through unchanged from Card, one
  // template further down.
  EXPECT_EQ(Get<Linker>(joker).label, "base");
  EXPECT_EQ(Get<Linker>(joker).target.get(), joker->Find("Face"));

  // Under an inactive parent a copy waits to be woken.
  Object& shelf = s.CreateObject("Shelf");
  shelf.SetActive(false);
  Object* d = rig.engine.Instantiate(*card, &shelf);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Get<Linker>(d).awakes, 0);
  // Under an inactive parent the fields are bound at once and only the wake is held back, until
  // the parent is activated below.
  EXPECT_TRUE(Get<Linker>(d).bound);
  shelf.SetActive(true);
  EXPECT_EQ(Get<Linker>(d).awakes, 1);
}

// Puts each fault between two good objects and checks that the load fails, that the message names
// the place, and that nothing of the good objects remains.
TEST(EngineSceneLoader, FaultsRefuseTheWholeSceneNamingFileObjectAndField) {
  struct Case {
    const char* name;
    std::string objects;  // the "objects" list
    // Each of these must occur somewhere in the error text; their order does not matter.
    std::vector<std::string> mentions;
    std::string templates = "{}";
  };
  // Carries a Linker so that a partly built scene would show up both as an object and as a wake.
  const std::string fine = R"({"name": "Fine", "components": [{"type": "Linker", "label": "fine"}]})";
  // The mentions give the path down to the faulty object, then the component and the field. Names
  // of the wrong type appear in that path as written, so the number 12.5 under Root is reported as
  // Root/12.5. Faults inside a template are looked for under the template's name.
  const std::vector<Case> cases = {
      {"unknown component type",
       R"([{"name": "Root", "children": [{"name": "Kid", "components": [{"type": "Linker"}, {"type": "Blinker"}]}]}])",
       {"Root/Kid", "Blinker"}},
      {"a number field given a word",
       R"([{"name": "Root", "children": [{"name": "Kid", "components": [{"type": "Linker", "speed": "fast"}]}]}])",
       {"Root/Kid", "Linker", "speed"}},
      {"a whole-number field given a fraction",
       R"([{"name": "Root", "children": [{"name": "Kid", "components": [{"type": "Linker", "count": 2.5}]}]}])",
       {"Root/Kid", "Linker", "count"}},
      {"a reference to a missing object",
       R"([{"name": "Root", "children": [{"name": "Kid", "components": [{"type": "Linker", "target": "Ghost"}]}]}])",
       {"Root/Kid", "Linker", "target", "Ghost"}},
      {"an absolute reference to a missing object",
       R"([{"name": "Root", "children": [{"name": "Kid", "components": [{"type": "Linker", "target": "/Root/Nope"}]}]}])",
       {"Root/Kid", "target", "/Root/Nope"}},
      {"a list naming a missing object",
       R"([{"name": "Root", "components": [{"type": "Clicker"}], "children": [{"name": "Kid",
           "components": [{"type": "Linker", "clickers": ["/Root", "Ghost"]}]}]}])",
       {"Root/Kid", "clickers", "Ghost"}},
      {"a list naming an object without the component",
       R"([{"name": "Root", "children": [{"name": "Plain"}, {"name": "Kid",
           "components": [{"type": "Linker", "clickers": ["../Plain"]}]}]}])",
       {"Root/Kid", "clickers", "Plain"}},
      {"a button handler no component has",
       R"([{"name": "Root", "components": [{"type": "Clicker"}], "children": [{"name": "Kid", "rect": {},
           "components": [{"type": "Button", "onClick": {"target": "/Root", "handler": "Missing", "arg": 1}}]}]}])",
       {"Root/Kid", "Button", "onClick", "Missing"}},
      {"a button aimed at a missing object",
       R"([{"name": "Root", "children": [{"name": "Kid", "rect": {},
           "components": [{"type": "Button", "onClick": {"target": "/Nope", "handler": "Hit"}}]}]}])",
       {"Root/Kid", "Button", "onClick", "/Nope"}},
      {"a top-level node from a template that does not exist", R"([{"template": "Nope", "name": "Top"}])",
       {"Top", "Nope"}},
      {"a nested node from a template that does not exist",
       R"([{"name": "Root", "children": [{"template": "Nope", "name": "Kid"}]}])", {"Root/Kid", "Nope"}},
      {"a field naming a template that does not exist",
       R"([{"name": "Root", "children": [{"name": "Kid", "components": [{"type": "Linker", "spawn": "Nope"}]}]}])",
       {"Root/Kid", "Linker", "spawn", "Nope"}},
      {"a fault inside a template", R"([{"name": "Root"}])", {"Bad", "Inner", "Linker", "speed"},
       R"({"Bad": {"name": "Bad", "children": [{"name": "Inner", "components": [{"type": "Linker", "speed": "x"}]}]}})"},
      {"a top-level name given as a number", R"([{"name": 7, "components": [{"type": "Linker"}]}])", {"7", "\"name\""}},
      {"a nested name given as a number", R"([{"name": "Root", "children": [{"name": 12.5}]}])",
       {"Root/12.5", "\"name\""}},
      {"a name given as a list inside a template", R"([{"name": "Root"}])", {"templates/Bad", "[1]", "\"name\""},
       R"({"Bad": {"name": "Bad", "children": [{"name": [1]}]}})"},
      {"an override for a child the template lacks",
       R"([{"template": "Good", "name": "Top", "set": {"Nope": [{"type": "Clicker"}]}}])", {"Top", "set", "Nope"},
       R"({"Good": {"name": "Good", "components": [{"type": "Linker"}]}})"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // A new Rig for each case gives an empty scene and a wake count of zero, so no case can see
    // what another left.
    Rig rig;
    // The faulty object sits between two good ones; none of them may survive.
    std::string objects = c.objects;
    // Position 1 is just after the opening bracket. The next insert goes just before the closing
    // one, so [X] becomes [fine, X, fine]. This needs every objects text to start and end with its
    // bracket and to hold at least one entry.
    objects.insert(1, fine + ", ");
    objects.insert(objects.size() - 1, ", " + fine);
    const std::string text = R"({"templates": )" + c.templates + R"(, "objects": )" + objects + "}";
    const std::string fileName = "fault" + std::to_string(i) + ".json";
    std::string error;
    EXPECT_FALSE(rig.Load(text, &error, fileName));
    EXPECT_NE(error.find((rig.dir.path() / fileName).string()), std::string::npos) << error;
    for (const std::string& m : c.mentions) EXPECT_NE(error.find(m), std::string::npos) << "no " << m << " in: " << error;
    EXPECT_EQ(rig.LiveTop(), std::vector<std::string>{});
    // No frame has run, so this also rules out objects that are marked as destroyed but still
    // attached.
    EXPECT_EQ(rig.scene().root().children().size(), 0u);
    // The first good Linker stands before the fault, so a zero here means that waking waits until
    // the whole scene has been accepted.
    EXPECT_EQ(g_awakes, 0);
  }
}

// Calls Parse alone, so these refusals happen before there is any scene to build. The Rig only
// supplies the folder.
TEST(EngineSceneLoader, ParseRefusesFilesThatAreNotSceneDataNamingTheFile) {
  struct Case {
    const char* name;
    const char* text;  // null: no file at all
    const char* mention;
  };
  // A bare list is valid JSON, so it is refused for lacking "objects" and not for its syntax; the
  // two broken texts must be refused as JSON.
  const Case cases[] = {
      {"not JSON", "{ \"objects\": [ {\"name\": \"A\" ", "JSON"},
      {"plain text", "hello", "JSON"},
      {"a list", "[1, 2]", "objects"},
      {"no objects", R"({"name": "x"})", "objects"},
      {"objects not a list", R"({"objects": {}})", "objects"},
      {"missing", nullptr, "cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    const auto file = rig.dir.path() / (std::string(c.name) + ".json");
    // The missing case skips the write, so its path points at a file that does not exist.
    if (c.text) rig.Write(file.filename().string(), c.text);
    SceneData data;
    std::string error;
    EXPECT_FALSE(SceneLoader::Parse(file, data, &error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.mention), std::string::npos) << error;
  }
}


// Shipped scenes and clips are found through the engine's assets, so a
// platform that keeps them elsewhere than the disk (the page's packed
// files) loads the same game.
TEST(EngineAssets, ScenesAndClipsAreFoundThroughTheAssetsBackend) {
  auto assets = std::make_shared<NullFiles>();
  // The test never creates this folder on disk, so whatever the engine finds under it came through
  // the backend.
  const std::filesystem::path dir = "/no/such/assets";
  std::string error;
  ASSERT_TRUE(assets->WriteAtomically(dir / "sprites" / "sprites.json", "{}", &error)) << error;
  ASSERT_TRUE(assets->WriteAtomically(dir / "scenes" / "tiny.json", R"({"name":"Tiny","objects":[]})", &error));
  ASSERT_TRUE(assets->WriteAtomically(dir / "sounds" / "click.ogg", "not decoded here", &error));
  ASSERT_TRUE(assets->WriteAtomically(dir / "sounds" / "readme.txt", "not a clip", &error));
  ScratchDir data;
  EngineConfig config = Config(data.path());
  config.assetDir = dir;
  config.assets = assets;
  // Scenes are loaded by their index in this list. Index 0 was written above; index 1 was not,
  // which gives the failing load.
  config.buildScenes = {"tiny.json", "gone.json"};
  config.audioBackend = [] { return std::make_unique<NullAudio>(); };
  // The background load's steps run inside the frames, one a frame.
  config.jobs = [] { return std::make_unique<CooperativeJobs>([] { return 0.0; }, 0.0); };
  Engine engine{config};
  ASSERT_TRUE(engine.LoadScene(0, &error)) << error;
  EXPECT_EQ(engine.scene().name(), "Tiny");
  // The clip's name is its file name without the extension, and the text file in the same folder
  // is not listed.
  EXPECT_EQ(engine.audio().ClipNames(), std::vector<std::string>{"click"});
  EXPECT_FALSE(engine.LoadScene(1, &error));
  EXPECT_NE(error.find("gone.json: cannot be opened"), std::string::npos) << error;
  auto load = engine.LoadSceneAsync(0);
  load->allowSceneActivation = true;
  // Ten frames are the limit, so a load that never finishes fails the next check instead of
  // hanging the test.
  for (int i = 0; i < 10 && !load->isDone(); ++i) engine.Frame(1.0 / 60);
  ASSERT_TRUE(load->isDone());
  EXPECT_EQ(load->error(), "");
  EXPECT_EQ(engine.scene().name(), "Tiny");
}

}  // namespace
}  // namespace tessoro::platform
