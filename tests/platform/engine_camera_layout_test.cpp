// The main camera's screen/world conversions and the UI rectangle layout
// inside the design-size canvas.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "engine_test_support.h"
#include "platform/core/scene.h"
#include "platform/core/scene_loader.h"
#include "platform/render/camera.h"

namespace tessoro::platform {
namespace {

using testing::Config;
using testing::ScratchDir;

// Each test gets a fresh engine configured on its own scratch directory. Load takes a scene as
// JSON text along the file route: written to disk, parsed into SceneData, then built into the
// engine's scene. The tests look objects up there and compare their geometry with numbers worked
// out for a 540 by 960 canvas.
class EngineCameraLayout : public ::testing::Test {
 protected:
  EngineCameraLayout() : engine_(Config(dir_.path())) {}
  bool Load(const std::string& text, std::string* error) {
    const auto file = dir_.path() / "scene.json";
    // The temporary stream dies at the end of this statement, which flushes and closes the file
    // before Parse opens it.
    std::ofstream(file) << text;
    SceneData data;
    // Build runs only if Parse succeeded, so a scene that failed to parse is not built; both steps
    // report through the same error string.
    return SceneLoader::Parse(file, data, error) && SceneLoader::Build(engine_.scene(), data, engine_.registry(), error);
  }

  // Declared before engine_, whose constructor uses dir_.path(); on teardown the engine goes
  // first, while its directory still exists.
  ScratchDir dir_;
  Engine engine_;
};

TEST_F(EngineCameraLayout, CameraConvertsBetweenScreenAndWorldAtTheDesignSize) {
  std::string error;
  ASSERT_TRUE(Load(R"({"objects": [
    {"name": "Main Camera", "position": [3, -1, -10], "components": [{"type": "Camera", "orthographicSize": 7.5}]}
  ]})",
                   &error))
      << error;
  Camera* cam = engine_.mainCamera();
  ASSERT_NE(cam, nullptr);
  EXPECT_FLOAT_EQ(cam->aspect(), 540.f / 960.f);
  // orthographicSize is half the visible height in units, so 960 pixels cover 15 units, which
  // makes 64 pixels per unit.
  EXPECT_FLOAT_EQ(cam->pixelsPerUnit(), 64);

  struct Case {
    Vec2 screen, world;
  };
  const Case cases[] = {
      {{270, 480}, {3, -1}},          // the centre of the screen is the camera's position
      {{334, 544}, {4, 0}},           // one unit is 960 / (2 · 7.5) pixels
      {{0, 0}, {-1.21875f, -8.5f}},   // bottom-left: y is up
      {{540, 960}, {7.21875f, 6.5f}}, // top-right
  };
  const Affine toScreen = cam->WorldToScreen();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.screen.x << ", " << c.screen.y);
    const Vec3 w = cam->ScreenToWorldPoint({c.screen.x, c.screen.y, 0});
    EXPECT_NEAR(w.x, c.world.x, 1e-4);
    EXPECT_NEAR(w.y, c.world.y, 1e-4);
    // Depth passes through unchanged in both directions, 0 here and 2 below, although the camera
    // itself stands at z = -10.
    EXPECT_EQ(w.z, 0);
    const Vec3 s = cam->WorldToScreenPoint({c.world.x, c.world.y, 2});
    EXPECT_NEAR(s.x, c.screen.x, 1e-3);
    EXPECT_NEAR(s.y, c.screen.y, 1e-3);
    EXPECT_EQ(s.z, 2);
    const Vec2 m = toScreen.Apply(c.world);
    EXPECT_NEAR(m.x, c.screen.x, 1e-3);
    EXPECT_NEAR(m.y, c.screen.y, 1e-3);
  }

  // Round trips over the whole screen, with the camera at the origin too.
  for (Vec3 at : {Vec3{3, -1, -10}, Vec3{0, 0, -10}}) {
    cam->object().SetPosition(at);
    // Both steps are exact in float, so the loops land on the far edges too: nine columns by nine
    // rows for each camera position.
    for (float x = 0; x <= 540; x += 67.5f)
      for (float y = 0; y <= 960; y += 120) {
        const Vec3 back = cam->WorldToScreenPoint(cam->ScreenToWorldPoint({x, y, 0}));
        EXPECT_NEAR(back.x, x, 1e-3);
        EXPECT_NEAR(back.y, y, 1e-3);
      }
  }
  // The default camera shows ten units of height.
  cam->orthographicSize = 5;
  // The loop above left the camera at the origin, so these are plain offsets from it: the top edge
  // is 5 units up and the right edge 5 * 540 / 960 = 2.8125 units across.
  const Vec3 top = cam->ScreenToWorldPoint({270, 960, 0});
  EXPECT_NEAR(top.y, 5, 1e-5);
  EXPECT_NEAR(cam->ScreenToWorldPoint({540, 480, 0}).x, 5 * 540.f / 960.f, 1e-5);
}

// The element's rectangle on the canvas (its local rectangle through its world matrix).
Rect CanvasRect(const Object& o) {
  const Rect r = o.LocalRect();
  const Affine m = o.WorldMatrix();
  // Two opposite corners describe the rectangle as long as nothing is turned by an odd angle; min
  // and abs below keep the size positive if a scale mirrors it.
  const Vec2 a = m.Apply({r.x, r.y}), b = m.Apply({r.xMax(), r.yMax()});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

TEST_F(EngineCameraLayout, AnchorsPlaceUIRectanglesInsideTheCanvas) {
  std::string error;
  ASSERT_TRUE(Load(R"({"objects": [
    {"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
      {"name": "Center", "rect": {"anchor": "center", "pos": [10, 20], "size": [200, 100]}},
      {"name": "Stretch", "rect": {"anchor": "stretch", "size": [-20, -40]}, "children": [
        {"name": "Corner", "rect": {"anchor": "topright", "pos": [-10, -10], "size": [50, 50]}},
        {"name": "Fill", "rect": {"anchor": "stretch", "pos": [5, 0], "size": [0, 0]}}
      ]},
      {"name": "TopLeft", "rect": {"anchor": "topleft", "pos": [20, -30], "size": [100, 50]}},
      {"name": "TopLeftCentred", "rect": {"anchor": "topleft", "pivot": [0.5, 0.5], "pos": [60, -40], "size": [100, 50]}},
      {"name": "Bar", "rect": {"anchor": "topstretch", "size": [0, 100]}},
      {"name": "BottomRight", "rect": {"anchor": "bottomright", "pos": [-5, 5], "size": [30, 40]}},
      {"name": "LeftHalf", "rect": {"anchorMin": [0, 0], "anchorMax": [0.5, 1], "pivot": [0, 0], "size": [0, 0]}}
    ]}
  ]})",
                   &error))
      << error;
  struct Case {
    const char* path;
    Rect want;  // x, y (bottom-left), w, h on the canvas
  };
  // Corner, worked through: Stretch ends at (530, 940), pos takes the top right pivot to (520,
  // 930), and the 50 by 50 size puts the bottom left at (470, 880). A stretched size is added to
  // the parent's, so -20 gives 540 - 20 = 520.
  const Case cases[] = {
      {"Canvas", {0, 0, 540, 960}},
      {"Canvas/Center", {180, 450, 200, 100}},
      {"Canvas/Stretch", {10, 20, 520, 920}},
      {"Canvas/Stretch/Corner", {470, 880, 50, 50}},
      {"Canvas/Stretch/Fill", {15, 20, 520, 920}},
      {"Canvas/TopLeft", {20, 880, 100, 50}},
      {"Canvas/TopLeftCentred", {10, 895, 100, 50}},
      {"Canvas/Bar", {0, 860, 540, 100}},
      {"Canvas/BottomRight", {505, 5, 30, 40}},
      {"Canvas/LeftHalf", {0, 0, 270, 960}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Object* o = engine_.scene().Find(c.path);
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(o->isUI());
    const Rect r = CanvasRect(*o);
    EXPECT_NEAR(r.x, c.want.x, 1e-3);
    EXPECT_NEAR(r.y, c.want.y, 1e-3);
    EXPECT_NEAR(r.w, c.want.w, 1e-3);
    EXPECT_NEAR(r.h, c.want.h, 1e-3);
    EXPECT_NEAR(o->Size().x, c.want.w, 1e-3);
    EXPECT_NEAR(o->Size().y, c.want.h, 1e-3);
  }

  // Moving an element by its world position shifts its anchored position, not its anchors.
  Object* corner = engine_.scene().Find("Canvas/Stretch/Corner");
  // The target is in canvas coordinates, not relative to Stretch, so the parent's offset of (10,
  // 20) has to be taken out when the anchored position is set.
  corner->SetPosition({400, 500, 0});
  EXPECT_NEAR(CanvasRect(*corner).xMax(), 400, 1e-3);  // pivot (1, 1) sits on the point
  EXPECT_NEAR(CanvasRect(*corner).yMax(), 500, 1e-3);
  EXPECT_EQ(corner->rect().anchorMin, (Vec2{1, 1}));
}

}  // namespace
}  // namespace tessoro::platform
