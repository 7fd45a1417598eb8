/*
 * Gives the registry passed in a string name for each of the game's component classes, from the
 * board and its screens to sound, advertising and purchases, so that a class can be reached by
 * code that holds only its name.
 */
#include "game/register.h"

#include "economy/sound_mng.h"
#include "game/board_keys.h"
#include "game/coins.h"
#include "game/combine_anim.h"
#include "game/cube.h"
#include "game/double_cubes.h"
#include "game/drag_bomb_btn.h"
#include "game/game_mng.h"
#include "game/landing_preview.h"
#include "game/loading_scene_manager.h"
#include "game/moments.h"
#include "game/screens.h"
#include "game/single_cube.h"
#include "game/widgets.h"
#include "platform/core/scene_loader.h"
#include "services/admob.h"
#include "services/ads_manager.h"
#include "services/analytics_manager.h"
#include "services/events_log_view.h"
#include "services/crash_manager.h"
#include "services/game_center.h"
#include "services/video_network_ad.h"
#include "services/purchaser.h"

// The compiler does not check a string against its class, so renaming a class leaves its
// registered name as it was, and lookups by the old name go on working. A new component needs its
// header included above and a line here.
void RegisterGameComponents(tessoro::platform::ComponentRegistry& reg) {
  reg.Register<GameMng>("GameMng");
  reg.Register<Cube>("Cube");
  reg.Register<SingleCube>("SingleCube");
  reg.Register<DoubleCubes>("DoubleCubes");
  reg.Register<CombineAnim>("CombineAnim");
  reg.Register<ExplodeAnim>("ExplodeAnim");
  reg.Register<SortingGroup>("SortingGroup");
  reg.Register<UpdateBonusText>("UpdateBonusText");
  reg.Register<RewardVideoBtnEnable>("RewardVideoBtnEnable");
  reg.Register<BonusBtnAnimComplete>("BonusBtnAnimComplete");
  reg.Register<DragBombBtn>("DragBombBtn");
  reg.Register<BoardKeys>("BoardKeys");
  reg.Register<LandingPreview>("LandingPreview");
  reg.Register<UpdateDeleteNeedCoins>("UpdateDeleteNeedCoins");
  reg.Register<UpdateBombNeedCoins>("UpdateBombNeedCoins");
  // The loading scene's component shares this table with those of the game scene, so one registry
  // serves both.
  reg.Register<LoadingSceneManager>("LoadingSceneManager");
  reg.Register<BeginView>("BeginView");
  reg.Register<SoundSettingsItem>("SoundSettingsItem");
  reg.Register<UpdateCoinsView>("UpdateCoinsView");
  reg.Register<UpdateCurrentScore>("UpdateCurrentScore");
  reg.Register<UpdateHighScore>("UpdateHighScore");
  reg.Register<UpdateHighScoreMode>("UpdateHighScoreMode");
  // Moments::LeadSeconds falls back to its 1 second default when no such component is live, so a
  // scene may do without one.
  reg.Register<Moments>("Moments");
  reg.Register<UpdateMergedText>("UpdateMergedText");
  reg.Register<UpdateBGSpriteSize>("UpdateBGSpriteSize");
  // The registered name leaves out the Common namespace, here and for the services below, so a
  // global class with the same short name would need a different string.
  reg.Register<Common::CameraScaler>("CameraScaler");
  reg.Register<UpdateRotateBGPosition>("UpdateRotateBGPosition");
  reg.Register<EndScoreView>("EndScoreView");
  reg.Register<SoundMng>("SoundMng");
  reg.Register<AdsManager>("AdsManager");
  reg.Register<AnalyticsManager>("AnalyticsManager");
  reg.Register<EventsLogView>("EventsLogView");
  reg.Register<CrashManager>("CrashManager");
  reg.Register<Common::GameCenter>("GameCenter");
  reg.Register<Common::Admob>("Admob");
  reg.Register<Common::VideoNetworkAd>("VideoNetworkAd");
  reg.Register<Common::Purchaser>("Purchaser");
  reg.Register<PurchaseBtnEnable>("PurchaseBtnEnable");
}
