// Images at the size they are shown, their pixels freed once uploaded and
// decoded again after a lost render context, and the faults of the sprite
// list and of image and sound files, each named.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "platform/audio/audio.h"
#include "platform/audio/music.h"
#include "platform/audio/sdl_audio.h"
#include "platform/core/engine.h"
#include "platform/core/scene_loader.h"
#include "platform/render/renderer.h"
#include "platform/render/resources.h"
#include "platform/render/sdl_font_rasteriser.h"
#include "platform/render/sdl_image_decoder.h"
#include "platform/render/sdl_render_backend.h"

namespace tessoro::platform {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// The null rectangle fills the whole surface. ARGB8888 is a packed format, so the value given is
// exactly what At reads back as a Uint32.
SurfacePtr Filled(int w, int h, Uint32 argb) {
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
  SDL_FillRect(s.get(), nullptr, argb);
  return s;
}

// The pitch is a row's length in bytes and may exceed four times the width, so the row is stepped
// in bytes before the cast to pixels. Only 32-bit surfaces fit, and x and y are not checked.
Uint32& At(SDL_Surface* s, int x, int y) {
  return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x];
}

// The channels of a pixel, to compare with a tolerance of one step.
std::vector<int> Channels(Uint32 p) {
  // In the order alpha, red, green, blue: 0x80ff0000 gives 128, 255, 0, 0. They are signed ints so
  // that ExpectNear can subtract them without wrapping.
  return {int(p >> 24), int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
}
void ExpectNear(Uint32 got, Uint32 want, const std::string& what) {
  const auto g = Channels(got), w = Channels(want);
  for (int i = 0; i < 4; ++i) EXPECT_LE(std::abs(g[i] - w[i]), 1) << what << ": channel " << i << " of " << std::hex << got;
}

TEST(ReduceImage, AveragesAreaWeightedByAlphaSoEdgesNeitherDarkenNorBleed) {
  struct Case {
    const char* name;
    int srcW, srcH, w, h;
    std::vector<Uint32> pixels;  // row by row
    Uint32 want;                 // every output pixel
  };
  const Uint32 red = 0xffff0000, clearWhite = 0x00ffffff, clearBlack = 0x00000000, blue = 0xff0000ff;
  // Alpha is the plain mean over the area, and colour is the mean weighted by alpha. Two red
  // pixels of four give alpha 127.5, rounded to 0x80, and one of four gives 63.75, or 0x40. In the
  // 5 to 2 case each output pixel covers 2.5 source pixels, of which 1.5 are red: 0.6 × 255 = 153,
  // or 0x99. Clear pixels have no weight, so their white or black never shows in the colour.
  const std::vector<Case> cases = {
      {"half: opaque red beside clear white keeps red at half cover", 2, 2, 1, 1, {red, clearWhite, red, clearWhite},
       0x80ff0000},
      {"half: clear black does not darken", 2, 2, 1, 1, {red, clearBlack, clearBlack, clearBlack}, 0x40ff0000},
      {"half: colours mix evenly", 2, 2, 1, 1, {red, blue, red, blue}, 0xff800080},
      {"a third off: 3 to 2 keeps the mean of a flat image", 3, 3, 2, 2, std::vector<Uint32>(9, 0xff336699), 0xff336699},
      {"an odd size: 5 to 2 of red over clear keeps red", 5, 1, 2, 1, {red, clearWhite, red, clearWhite, red},
       0x99ff0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pixels src = Pixels::Allocate(c.srcW, c.srcH);
    for (int y = 0; y < c.srcH; ++y)
      for (int x = 0; x < c.srcW; ++x) src.Row(y)[x] = c.pixels[y * c.srcW + x];
    const Pixels out = ReduceImage(src, c.w, c.h);
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(out.width, c.w);
    ASSERT_EQ(out.height, c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) ExpectNear(out.Row(y)[x], c.want, "pixel " + std::to_string(x));
  }
}

// An asset folder of the test's own: sprites.json, images and sounds.
struct Assets {
  ScratchDir dir;
  // The folders are made first because Manifest, Png and the tests write files straight into them.
  Assets() {
    std::filesystem::create_directories(dir.path() / "sprites");
    std::filesystem::create_directories(dir.path() / "sounds");
    std::filesystem::create_directories(dir.path() / "scenes");
  }
  void Manifest(const std::string& json) { WriteFile(dir.path() / "sprites" / "sprites.json", json); }
  void Png(const std::string& file, int w, int h, Uint32 argb) {
    SurfacePtr s = Filled(w, h, argb);
    // A failed assertion here returns from Png alone. The calling test is marked as failed but
    // carries on without the image.
    ASSERT_EQ(IMG_SavePNG(s.get(), (dir.path() / "sprites" / file).string().c_str()), 0) << IMG_GetError();
  }
  std::filesystem::path Sprites(const std::string& file) const { return dir.path() / "sprites" / file; }
};

TEST(Resources, ImagesAreReducedToTheirShownSizeKeepingWorldSizeAndBorders) {
  struct Case {
    float scale;
    int width, height, ppu;
    std::array<int, 4> border;
  };
  // 80 × 40 pixels at 200 per unit: 40 × 20 design pixels.
  const Case cases[] = {
      {1, 40, 20, 100, {8, 4, 6, 2}},     // a normal window: half size
      {1.5f, 60, 30, 150, {12, 6, 9, 3}},  // a larger window: three quarters
      {2, 80, 40, 200, {16, 8, 12, 4}},    // a HiDPI window: the file as it is
      {3, 80, 40, 200, {16, 8, 12, 4}},    // never enlarged
  };
  // At scale 1.5 the screen needs 150 pixels per unit and the file has 200, so everything shrinks
  // by 0.75: 80 × 40 becomes 60 × 30, and the border 16, 8, 12, 4 becomes 12, 6, 9, 3. From scale
  // 2 on, the file's own size is the limit.
  for (const Case& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale));
    Assets a;
    a.Manifest(R"({"btn": {"file": "btn.png", "ppu": 200, "border": [16, 8, 12, 4]}})");
    a.Png("btn.png", 80, 40, 0xff20a040);
    Resources res(a.dir.path(), std::make_shared<SdlImageDecoder>(), std::make_shared<SdlFontRasteriser>());
    std::string error;
    ASSERT_TRUE(res.LoadManifest(&error)) << error;
    // Set before the sprite is first asked for, so that the image comes out of GetSprite already
    // reduced.
    res.SetTargetScale(c.scale);
    Sprite* s = res.GetSprite("btn", &error);
    ASSERT_NE(s, nullptr) << error;
    EXPECT_EQ(s->width, c.width);
    EXPECT_EQ(s->height, c.height);
    EXPECT_FLOAT_EQ(s->ppu, static_cast<float>(c.ppu));
    EXPECT_EQ(s->border, c.border);
    // Pixels and ppu shrink together, so the size in the world stays put: 40 / 100, 60 / 150 and
    // 80 / 200 are all 0.4.
    EXPECT_FLOAT_EQ(s->worldWidth(), 0.4f);
    EXPECT_FLOAT_EQ(s->worldHeight(), 0.2f);
  }
}

// A software renderer on a surface, to draw sprites and read the result.
struct Canvas {
  SurfacePtr target = Filled(8, 8, 0);
  // Draws into target's pixels, so target has to be declared first: this initialiser already uses
  // it.
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(target.get());
  // The destructor's body runs before the members are freed, so the renderer goes while its
  // surface still exists.
  ~Canvas() { SDL_DestroyRenderer(r); }
  Uint32 Draw(SDL_Texture* t) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    // With null rectangles the whole texture is stretched over the whole target, so the pixel read
    // from the middle shows the sprite whatever its size.
    SDL_RenderCopy(r, t, nullptr, nullptr);
    SDL_RenderPresent(r);
    // Alpha is forced to opaque, so that the comparison rests on colour alone.
    return At(target.get(), 4, 4) | 0xff000000;
  }
};

TEST(Resources, PixelsAreFreedOnceUploadedAndDecodedFromTheFileAfterALostContext) {
  Assets a;
  a.Manifest(R"({"tile": {"file": "tile.png", "ppu": 100}})");
  a.Png("tile.png", 8, 8, 0xffff0000);
  Resources res(a.dir.path(), std::make_shared<SdlImageDecoder>(), std::make_shared<SdlFontRasteriser>());
  std::string error;
  ASSERT_TRUE(res.LoadManifest(&error)) << error;
  Canvas canvas;
  ASSERT_NE(canvas.r, nullptr) << SDL_GetError();
  SdlRenderBackend backend(canvas.r, {8, 8});
  Sprite* s = res.GetSprite("tile", &error);
  ASSERT_NE(s, nullptr) << error;
  Texture* t = res.TextureOf(*s, backend);
  ASSERT_NE(t, nullptr);
  // The upload happens on the first TextureOf, not in GetSprite. From here on the sprite holds a
  // texture and no pixels.
  EXPECT_TRUE(s->pixels.empty()) << "the decoded pixels outlive their upload";
  EXPECT_EQ(canvas.Draw(SdlRenderBackend::Native(t)), 0xffff0000u);
  EXPECT_EQ(res.TextureOf(*s, backend), t) << "a second draw makes no new texture";

  // The file changes under a lost context: what comes back is read from it.
  a.Png("tile.png", 8, 8, 0xff0000ff);
  const int generation = res.textureGeneration();
  // Stands in for the lost context. With the pixels already freed, the next TextureOf has nothing
  // to upload until it decodes the file again, and the blue drawn below proves that it did.
  res.DropTextures();
  EXPECT_NE(res.textureGeneration(), generation) << "text cannot tell its textures went";
  EXPECT_EQ(s->texture, nullptr);
  Texture* again = res.TextureOf(*s, backend);
  ASSERT_NE(again, nullptr) << "nothing to draw after a lost context";
  EXPECT_EQ(canvas.Draw(SdlRenderBackend::Native(again)), 0xff0000ffu);
  EXPECT_TRUE(s->pixels.empty());
}

// The first frame of a window is a whole redraw: its letterbox art is
// decoded only where the window's shape leaves bars for it to fill.
TEST(Resources, TheLetterboxArtIsDecodedOnlyForAWindowWithBars) {
  struct Case {
    int w, h;
    bool bars;
  };
  // The design is 540 × 960. A window of 270 × 480 has the same shape and leaves no bars, 700 ×
  // 960 leaves 80 pixels at each side, and 540 × 1100 leaves 70 above and below.
  const Case cases[] = {{540, 960, false}, {270, 480, false}, {700, 960, true}, {540, 1100, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    Assets a;
    a.Manifest(R"({"bg": {"file": "bg.png", "ppu": 100}})");
    a.Png("bg.png", 16, 16, 0xffff0000);
    Resources res(a.dir.path(), std::make_shared<SdlImageDecoder>(), std::make_shared<SdlFontRasteriser>());
    std::string error;
    ASSERT_TRUE(res.LoadManifest(&error)) << error;
    SurfacePtr out = Filled(c.w, c.h, 0);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(out.get());
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    {
      // The inner block ends the Renderer, and with it the backend it owns, before the SDL
      // renderer they draw with is destroyed.
      Renderer r(std::make_unique<SdlRenderBackend>(sdl, Vec2{540, 960}), res, {540, 960});
      r.SetLetterboxSprite("bg");
      r.Clear({0, 0, 1, 1});
      ASSERT_TRUE(r.EndFrame(true));
      r.Present();
    }
    SDL_DestroyRenderer(sdl);
    // Drawing asked for the art by name, so whether it is decoded now tells whether the frame
    // needed it.
    EXPECT_EQ(res.IsDecoded("bg"), c.bars);
    // The corner is in a bar where there are bars, else in the design area.
    EXPECT_EQ(At(out.get(), 0, 0) | 0xff000000, c.bars ? 0xffff0000u : 0xff0000ffu);
  }
}

TEST(Resources, AFaultySpriteListNamesFileSpriteAndFieldAndKeepsNoneOfIt) {
  struct Case {
    const char* name;
    const char* json;
    std::vector<std::string> mentions;
  };
  // The first case puts a sound entry ahead of the bad one. It must be dropped too, which is what
  // the empty SpriteNames below checks.
  const Case cases[] = {
      {"ppu given as a string", R"({"ok": {"file": "a.png"}, "bad": {"file": "b.png", "ppu": "200"}})",
       {"\"bad\"", "ppu", "\"200\""}},
      {"ppu zero", R"({"bad": {"file": "b.png", "ppu": 0}})", {"\"bad\"", "ppu"}},
      {"a border of words", R"({"bad": {"file": "b.png", "border": ["a", 1, 1, 1]}})", {"\"bad\"", "border"}},
      {"a border of three", R"({"bad": {"file": "b.png", "border": [1, 1, 1]}})", {"\"bad\"", "border"}},
      {"a negative border", R"({"bad": {"file": "b.png", "border": [1, -1, 1, 1]}})", {"\"bad\"", "border"}},
      {"a file name that is a number", R"({"bad": {"file": 7}})", {"\"bad\"", "file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Assets a;
    a.Manifest(c.json);
    Resources res(a.dir.path(), std::make_shared<SdlImageDecoder>(), std::make_shared<SdlFontRasteriser>());
    std::string error;
    EXPECT_FALSE(res.LoadManifest(&error));
    EXPECT_NE(error.find(a.Sprites("sprites.json").string()), std::string::npos) << error;
    for (const auto& m : c.mentions) EXPECT_NE(error.find(m), std::string::npos) << "no " << m << " in: " << error;
    // The message is also kept in the Resources object, so it can be had after the failed load
    // without the caller's string.
    EXPECT_EQ(res.manifestError(), error);
    EXPECT_TRUE(res.SpriteNames().empty()) << "half a sprite list was kept";
  }
}

TEST(Resources, TheEngineRefusesToLoadAnySceneOverAFaultySpriteList) {
  Assets a;
  a.Manifest(R"({"bad": {"file": "b.png", "ppu": "200"}})");
  // The scene is well-formed and empty, so it gives no cause of its own for a refusal.
  WriteFile(a.dir.path() / "scenes" / "loading.json", R"({"objects": []})");
  ScratchDir data;
  EngineConfig config = testing::Config(data.path());
  // Changed before the Engine is built from this config, so that the engine starts on the faulty
  // folder.
  config.assetDir = a.dir.path();
  Engine engine(config);
  std::string error;
  EXPECT_FALSE(engine.LoadScene(0, &error));
  EXPECT_NE(error.find("sprites.json"), std::string::npos) << error;
  EXPECT_NE(error.find("ppu"), std::string::npos) << error;
}

TEST(Resources, ImagesAndSoundsThatDoNotDecodeRefuseTheSceneNamingFileObjectFieldAndAsset) {
  struct Case {
    const char* name;
    const char* component;  // on the object Root/Kid
    std::vector<std::string> mentions;
  };
  const Case cases[] = {
      {"a PNG that does not decode", R"({"type": "SpriteRenderer", "sprite": "broken"})",
       {"Root/Kid", "SpriteRenderer", "\"sprite\"", "broken.png"}},
      {"an OGG that does not decode", R"({"type": "AudioSource", "clip": "broken"})",
       {"Root/Kid", "AudioSource", "\"clip\"", "broken.ogg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Assets a;
    a.Manifest(R"({"broken": {"file": "broken.png"}})");
    // Starts with the real PNG signature, so the file looks like an image and fails in what
    // follows it.
    WriteFile(a.Sprites("broken.png"), "\x89PNG\r\n\x1a\nnot really");
    WriteFile(a.dir.path() / "sounds" / "broken.ogg", "OggS and nothing after");
    ScratchDir data;
    EngineConfig config = testing::Config(data.path());
    config.assetDir = a.dir.path();
    Engine engine(config);
    // Checked first, so that a device that failed to open is not mistaken for a sound that failed
    // to decode.
    ASSERT_TRUE(engine.audio().deviceOpen()) << "the tests' dummy sound device did not open";
    const auto file = a.dir.path() / "scenes" / "faulty.json";
    // The component is spliced into a child object, so the error has to give the path Root/Kid and
    // not just a name.
    WriteFile(file, std::string(R"({"objects": [{"name": "Root", "children": [{"name": "Kid", "components": [)") +
                        c.component + "]}]}]}");
    SceneData scene;
    std::string error;
    // Parsing must succeed, since the JSON is sound. The broken asset comes to light in Build,
    // which looks up the sprite or clip.
    ASSERT_TRUE(SceneLoader::Parse(file, scene, &error)) << error;
    EXPECT_FALSE(SceneLoader::Build(engine.scene(), scene, engine.registry(), &error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    for (const auto& m : c.mentions) EXPECT_NE(error.find(m), std::string::npos) << "no " << m << " in: " << error;
    // A failed build leaves nothing behind: Root, the parent of the faulty object, is not in the
    // scene either.
    EXPECT_EQ(engine.scene().root().children().size(), 0u);
  }
}

TEST(Audio, TheMusicPlaysOnTheMusicPlayerAndEffectsAreDecodedWhole) {
  ScratchDir data;
  Engine engine(testing::Config(data.path()));
  AudioSystem& audio = engine.audio();
  ASSERT_TRUE(audio.deviceOpen());
  // The cast gives null for any other backend, so the test stops here rather than going on to use
  // the SDL player.
  auto* sdl = dynamic_cast<SdlAudio*>(&audio.backend());
  ASSERT_NE(sdl, nullptr);
  ASSERT_NE(sdl->music(), nullptr);
  std::string error;
  AudioClip* music = audio.GetClip("bgmusic", &error);
  ASSERT_NE(music, nullptr) << error;
  EXPECT_TRUE(music->isMusic);
  EXPECT_NE(dynamic_cast<SdlMusic*>(music->sound.get()), nullptr) << "the music was decoded with the effects";
  AudioClip* click = audio.GetClip("click", &error);
  ASSERT_NE(click, nullptr) << error;
  auto* effect = dynamic_cast<SdlEffect*>(click->sound.get());
  ASSERT_NE(effect, nullptr);
  EXPECT_NE(effect->chunk, nullptr);
  EXPECT_GT(click->length, 0.03);

  // A looping source plays it at its own volume, and stopping the source
  // (or losing it) stops the music.
  MusicPlayer& player = *sdl->music();
  Object& o = engine.scene().CreateObject("Music");
  AudioSource& source = o.AddComponent<AudioSource>();
  source.clip = music;
  source.loop = true;
  source.volume = 0.5f;
  source.ignoreListenerVolume = true;
  audio.listenerVolume = 0.2f;
  source.Play();
  EXPECT_TRUE(player.playing());
  // The listener's 0.2 is ignored here, so the source's 0.5 alone counts: half of 128 is 64.
  EXPECT_EQ(player.volume(), MIX_MAX_VOLUME / 2);
  EXPECT_TRUE(source.isPlaying());
  source.Stop();
  EXPECT_FALSE(player.playing());
  EXPECT_FALSE(source.isPlaying());
  source.ignoreListenerVolume = false;
  source.Play();
  // Now both volumes count: 0.5 × 0.2 × 128 = 12.8, and the cast cuts it to 12.
  EXPECT_EQ(player.volume(), static_cast<int>(0.5f * 0.2f * MIX_MAX_VOLUME));
  engine.scene().Destroy(&o);
  // The player is checked after both Destroy and this flush. The references o and source must not
  // be used from here on.
  engine.scene().FlushDestroyed(0);
  EXPECT_FALSE(player.playing()) << "the music outlives its source";
}

}  // namespace
}  // namespace tessoro::platform
