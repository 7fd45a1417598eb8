// The engine's own component types, by the names scene data uses.
#include "platform/audio/audio.h"
#include "platform/ui/animator.h"
#include "platform/core/collider.h"
#include "platform/core/scene_loader.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/content_size_fitter.h"
#include "platform/ui/horizontal_layout.h"
#include "platform/services/ad_sandbox.h"
#include "platform/services/purchase_sandbox.h"
#include "platform/services/leaderboard_sandbox.h"
#include "platform/ui/image.h"
#include "platform/ui/localized_text.h"
#include "platform/ui/text.h"

namespace tessoro::platform {

// The engine's constructor calls this before it makes its first scene. Each entry maps a name to a
// factory that makes a new component with make_unique and no arguments, so a type listed here
// needs a default constructor. Names are compared exactly, so changing one means changing the
// scene data that uses it. Registering a name again replaces its earlier factory, so a later
// registration wins.
void RegisterBuiltinComponents(ComponentRegistry& reg) {
  reg.Register<Camera>("Camera");
  reg.Register<SpriteRenderer>("SpriteRenderer");
  reg.Register<Canvas>("Canvas");
  reg.Register<Image>("Image");
  reg.Register<Text>("Text");
  reg.Register<LocalizedText>("LocalizedText");
  reg.Register<Button>("Button");
  reg.Register<ContentSizeFitter>("ContentSizeFitter");
  reg.Register<HorizontalLayout>("HorizontalLayout");
  reg.Register<AdSandbox>("AdSandbox");
  reg.Register<PurchaseSandbox>("PurchaseSandbox");
  reg.Register<LeaderboardSandbox>("LeaderboardSandbox");
  reg.Register<BoxCollider>("BoxCollider");
  reg.Register<Animator>("Animator");
  reg.Register<AudioSource>("AudioSource");
}

}  // namespace tessoro::platform
