/*
 * Runs a game from the begin screen to the end screen: it switches panels, builds the five by five
 * board, offers pieces, keeps the clock and answers the buttons and keys. ChangeToGameStatus is
 * the centre of it; it stops whatever the old state left running before StartGame or EndGame does
 * its part. Buttons arrive by name through the Handlers table, and Update polls the two keys. The
 * cells in cubeList, the offered piece in nextCube and the pause flag are shared by nearly all of
 * this, and the flood-fill steps work on plain values copied from the board.
 */
#include "game/game_mng.h"

#include <algorithm>

#include "board/explosion.h"
#include "board/macros.h"
#include "board/scoring.h"
#include "economy/helper.h"
#include "economy/sound_mng.h"
#include "game/moments.h"
#include "economy/stored_settings.h"
#include "game/board_random.h"
#include "game/combine_anim.h"
#include "game/cube.h"
#include "game/double_cubes.h"
#include "game/single_cube.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/core/tween.h"
#include "platform/locale/localization.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/store/settings_store.h"
#include "platform/ui/button.h"
#include "platform/ui/button_focus.h"
#include "platform/ui/text.h"
#include "services/ads_manager.h"
#include "services/analytics_manager.h"
#include "services/game_center.h"
#include "services/service_settings.h"
#include "services/feedback.h"
#include "services/purchaser.h"
#include "services/rating.h"
#include "services/video_network_ad.h"
#include "platform/app/application.h"
#include "platform/ui/input.h"

using namespace tessoro::platform;
using Common::CUBE_GENERATE_MODE;
using Common::CUBE_TYPE;
using Common::GAME_STATUS;
using Common::Macros;
using Common::SoundEffectType;

Ref<GameMng> GameMng::instance;

const char* Common::ToString(GAME_STATUS s) {
  switch (s) {
    case GAME_STATUS::BEGIN: return "BEGIN";
    case GAME_STATUS::GAMING: return "GAMING";
    case GAME_STATUS::END: return "END";
    case GAME_STATUS::PAUSE: return "PAUSE";
  }
  return "?";
}

// The mode can come from a plain int cast in UIBeginViewStartGameAction, so a value outside the
// three is possible and gives "?".
const char* GameMng::ModeName(GAME_MODE m) {
  switch (m) {
    case GAME_MODE::Normal: return "Normal";
    case GAME_MODE::Invisible: return "Invisible";
    case GAME_MODE::Time: return "Time";
  }
  return "?";
}

GameMng::GameMng() = default;

// A reference can be empty afterwards, so its users test it first: SetActive and IsActive do so
// for panels, CreatePiece for templates and placeholders, EndGame for the leaderboard. Keep that
// test when adding a use.
void GameMng::Bind(Fields& f) {
  defaultCubePrefab = f.TemplateAt("defaultCubePrefab");
  singleCubePrefab = f.TemplateAt("singleCubePrefab");
  doubleCubePrefab = f.TemplateAt("doubleCubePrefab");
  doubleCubeBgPrefab = f.TemplateAt("doubleCubeBgPrefab", false);
  beginView = f.ObjectAt("beginView");
  shopView = f.ObjectAt("shopView");
  settingsView = f.ObjectAt("settingsView");
  languageView = f.ObjectAt("languageView");
  newBestView = f.ObjectAt("newBestView", false);
  gamingView = f.ObjectAt("gamingView");
  pauseView = f.ObjectAt("pauseView");
  endView = f.ObjectAt("endView");
  gainCoinsView = f.ObjectAt("gainCoinsView");
  bonusView = f.ObjectAt("bonusView");
  doubleCubeBg = f.ObjectAt("doubleCubeBg");
  mainView = f.ObjectAt("mainView");
  bonusBtn = f.ObjectAt("bonusBtn");
  placeholder1 = f.ObjectAt("placeholder1");
  placeholder2 = f.ObjectAt("placeholder2");
  modeText = f.ComponentAt<Text>("modeText");
  videoNetwork = f.ComponentAt<Common::VideoNetworkAd>("videoNetwork", false);
  purchaser = f.ComponentAt<Common::Purchaser>("purchaser", false);
  gameCenter = f.ComponentAt<Common::GameCenter>("gameCenter", false);
  oneCombineAnimPrefab = f.TemplateAt("oneCombineAnimPrefab");
  twoCombineAnimPrefab = f.TemplateAt("twoCombineAnimPrefab");
  explodeAnimPrefab = f.TemplateAt("explodeAnimPrefab");
}

namespace {

// The method is a template argument, so the lambda captures nothing. The cast to GameMng is
// unchecked: these handlers must only be called with the component whose Handlers returned the
// table. H drops the int argument, HArg passes it on.
template <void (GameMng::*M)()>
Handler H() {
  return [](Component& c, int) { (static_cast<GameMng&>(c).*M)(); };
}
template <void (GameMng::*M)(int)>
Handler HArg() {
  return [](Component& c, int arg) { (static_cast<GameMng&>(c).*M)(arg); };
}

}  // namespace

// The table is built on the first call and then lives as long as the program, so the returned
// pointer stays valid. The strings are the link to the buttons; OnPauseKey also looks up two of
// them by name, so a renamed entry must be changed there too.
const HandlerTable* GameMng::Handlers() const {
  static const HandlerTable table = {
      {"UIBeginViewStartGameAction", HArg<&GameMng::UIBeginViewStartGameAction>()},
      {"UIGamingViewPauseAction", H<&GameMng::UIGamingViewPauseAction>()},
      {"UIGamingViewClosePauseView", H<&GameMng::UIGamingViewClosePauseView>()},
      {"PauseViewHomeAction", H<&GameMng::PauseViewHomeAction>()},
      {"UIOverViewHomeAction", H<&GameMng::UIOverViewHomeAction>()},
      {"UIOverViewReplayAction", H<&GameMng::UIOverViewReplayAction>()},
      {"UIBeginViewSettingsAction", H<&GameMng::UIBeginViewSettingsAction>()},
      {"OpenSettingsView", H<&GameMng::OpenSettingsView>()},
      {"CloseSettingsView", H<&GameMng::CloseSettingsView>()},
      {"UIBeginViewShowLanguageView", H<&GameMng::UIBeginViewShowLanguageView>()},
      {"UIBeginViewCloseLanguageView", H<&GameMng::UIBeginViewCloseLanguageView>()},
      {"LanguageViewEnClickAction", H<&GameMng::LanguageViewEnClickAction>()},
      {"LanguageViewChClickAction", H<&GameMng::LanguageViewChClickAction>()},
      {"SettingsViewSoundAction", H<&GameMng::SettingsViewSoundAction>()},
      {"SettingsViewRateAction", H<&GameMng::SettingsViewRateAction>()},
      {"UIBeginViewLeaderboardAction", H<&GameMng::UIBeginViewLeaderboardAction>()},
      {"OpenLeaderboardView", H<&GameMng::OpenLeaderboardView>()},
      {"SettingsViewFeedbackAction", H<&GameMng::SettingsViewFeedbackAction>()},
      {"UIBeginViewShopAction", H<&GameMng::UIBeginViewShopAction>()},
      {"OpenShopView", H<&GameMng::OpenShopView>()},
      {"UIShopViewCloseAction", H<&GameMng::UIShopViewCloseAction>()},
      {"UIOverViewShopAction", H<&GameMng::UIOverViewShopAction>()},
      {"UIGamingViewDeleteAction", H<&GameMng::UIGamingViewDeleteAction>()},
      {"BonusBtnAction", H<&GameMng::BonusBtnAction>()},
      {"BonusGetAction", H<&GameMng::BonusGetAction>()},
      {"BonusDoubleGetAction", H<&GameMng::BonusDoubleGetAction>()},
      {"UIGamingGainCoinsOKAction", H<&GameMng::UIGamingGainCoinsOKAction>()},
      {"UIGamingViewGainCoinsCancelAction", H<&GameMng::UIGamingViewGainCoinsCancelAction>()},
      {"UIOverViewCloseBonusDialogAction", H<&GameMng::UIOverViewCloseBonusDialogAction>()},
      {"GetFreeCoins", H<&GameMng::GetFreeCoins>()},
  };
  return &table;
}

// ---------------------------------------------------------------- life cycle

void GameMng::Start() {
  if (!instance) {
    instance = ref(this);
    ConnectServices();
  } else {
    scene().Destroy(&object());
  }
  // Defaults go in before the language and the music setting are read below, so those reads find a
  // value on a first run.
  economy::ApplyStoredSettingsDefaults(engine().store());
  (void)Localization::SupportedLanguages();
  Localization::SetLanguage(Common::Helper::LoadSystemLanguage(engine().app()));
  ChangeToGameStatus(GAME_STATUS::BEGIN);
  isShowedVideo = false;
  if (engine().store().GetInt(Macros::kUserSettingsMusic) == 1)
    if (SoundMng* s = SoundMng::Instance()) s->PlayBgMusic();
  services::RatingPrompt::SetFirstShowHours(24);
  services::RatingPrompt::ShowRatingDialog();
  _loseFocus = false;
}

// Only the registered instance clears the pointer; the end of a second GameMng leaves the first
// one reachable.
void GameMng::OnDestroy() {
  if (instance.raw() == this) instance.reset();
}

void GameMng::Update() {
  // The back key is only looked at here. OnBackKey takes it once it has found something to do, so
  // an unused press stays available to others; the pause key is taken at once.
  if (engine().input().keyDown(Key::Back)) OnBackKey();
  if (engine().input().TakeKey(Key::Pause)) OnPauseKey();
  // The pending gain belongs to the game-over offer once it is up.
  if (!InPlay()) return;
  if (IsActive(bonusBtn) || IsActive(bonusView)) return;
  // The step grows with bonusTimes: at 0 the button comes at 10, 20, 30, at 2 only at multiples of
  // 30. The test for at least 1 is needed because 0 divides evenly by everything.
  if (merged >= 1 && merged % (10 * (bonusTimes + 1)) == 0) ShowBonusBtn();
}

void GameMng::OnBackKey() {
  AdsManager* ads = AdsManager::Instance();
  // A full-screen ad takes the back key itself, as it does on a phone.
  if (ads && ads->AdOnScreen()) return;
  // Asks for activeInHierarchy, not the panel's own flag as IsActive does: a panel left on under a
  // hidden parent is not on screen and must not swallow the key.
  auto shown = [](const ObjectRef& o) {
    const Object* obj = o.get();
    return obj && obj->activeInHierarchy();
  };
  // The top-most panel closes first, as a phone's back does; the exit
  // prompt is asked for only over a bare screen.
  const std::pair<const ObjectRef*, void (GameMng::*)()> panels[] = {
      {&languageView, &GameMng::UIBeginViewCloseLanguageView},
      {&settingsView, &GameMng::CloseSettingsView},
      {&shopView, &GameMng::UIShopViewCloseAction},
      {&bonusView, &GameMng::UIOverViewCloseBonusDialogAction},
      {&pauseView, &GameMng::UIGamingViewClosePauseView},
  };
  // A store on its way counts as open: the back key calls it off.
  if (shopLead_ && RoutineRunning(shopLead_)) {
    engine().input().TakeKey(Key::Back);
    StopRoutine(shopLead_);
    shopLead_ = 0;
    return;
  }
  // The order of the array is the order of closing, and one press closes one panel. With settings
  // open over the pause panel, the first press closes settings and the second resumes the game.
  for (const auto& [view, close] : panels) {
    if (!shown(*view)) continue;
    engine().input().TakeKey(Key::Back);
    (this->*close)();
    return;
  }
  if (ads && ads->isActiveAndEnabled()) {
    engine().input().TakeKey(Key::Back);
    ads->ShowExitAd();
  }
}

void GameMng::OnPauseKey() {
  // P is the pause button or the pause panel's resume, whichever the
  // player could press now: nothing happens under another panel or prompt.
  Scene& sc = scene();
  Button* b = ButtonFocus::Bound(sc, engine(), "UIGamingViewPauseAction");
  if (!b) b = ButtonFocus::Bound(sc, engine(), "UIGamingViewClosePauseView");
  if (b) b->Invoke();
}

void GameMng::OnApplicationPause(bool paused) {
  // A game in play left behind (focus lost, window minimised) waits on its
  // pause panel; only the player resumes it.
  if (paused && InPlay() && !pause) PauseGame();
}

// Does nothing when the object is gone or was never bound, which lets ChangeToGameStatus switch
// its panels without testing each one.
void GameMng::SetActive(const ObjectRef& o, bool on) {
  if (Object* obj = o.get()) obj->SetActive(on);
}

bool GameMng::IsActive(const ObjectRef& o) const {
  const Object* obj = o.get();
  return obj && obj->activeSelf();
}

void GameMng::PlaySound(int type) {
  if (SoundMng* s = SoundMng::Instance()) s->PlaySoundEffect(static_cast<SoundEffectType>(type));
}

void GameMng::LogEvent(const std::string& name) {
  if (AnalyticsManager* a = AnalyticsManager::Instance()) a->LogCustom(name);
}

// ---------------------------------------------------------------- status machine

void GameMng::ChangeToGameStatus(GAME_STATUS _status) {
  if (_status == GAME_STATUS::END && gameStatus != GAME_STATUS::GAMING) {
    // A game ends once: its payment, record and interstitial are not repeated.
    log::Warn("no game in play to end (status {})", Common::ToString(gameStatus));
    return;
  }
  gameStatus = _status;
  StopLeads();
  HideRotate();
  switch (_status) {
    case GAME_STATUS::BEGIN:
      if (Moments* m = Moments::instance.get()) m->Clear();
      StopClock();
      CleanCubes();
      SetActive(beginView, true);
      SetActive(shopView, false);
      SetActive(settingsView, false);
      SetActive(gamingView, false);
      SetActive(endView, false);
      break;
    case GAME_STATUS::GAMING:
      if (Moments* m = Moments::instance.get()) m->Clear();
      SetActive(beginView, false);
      SetActive(shopView, false);
      SetActive(gamingView, true);
      SetActive(pauseView, false);
      SetActive(endView, false);
      SetActive(gainCoinsView, false);
      HideBonusBtn();
      HideBonusView();
      // StopClock and CleanCubes must both precede StartGame. StartGame starts a clock only if
      // none is marked as running, and its own cubeList.clear() drops the references without
      // destroying the cells, so old tiles would stay in the scene.
      StopClock();
      CleanCubes();
      StartGame();
      break;
    case GAME_STATUS::END:
      SetActive(beginView, false);
      SetActive(gamingView, false);
      SetActive(endView, true);
      SetActive(shopView, false);
      // The offer belongs to the game that just ended.
      SetActive(gainCoinsView, false);
      StopClock();
      // EndGame works from the score and the coins, not from the cells, so the board can go first.
      CleanCubes();
      EndGame();
      break;
    case GAME_STATUS::PAUSE: PauseGame(); break;
    default: break;
  }
}

// Resets what belongs to one game, then builds in a fixed order: the countdown is set before the
// label that prints it, and the cells exist before GenerateNextCube, which chooses a piece by
// looking at the board. It relies on ChangeToGameStatus having destroyed the previous board.
void GameMng::StartGame() {
  if (SoundMng* s = SoundMng::Instance()) s->StopBGMusic();
  booked() = tessoro::board::DropScore{};
  doingGenerateNewCubeAnim = false;
  cubeList.clear();
  waitingProcessCubeList.clear();
  combinedCubeList.clear();
  gainCoins = 0;
  deleteTimes = 0;
  bombTimes = 0;
  countDown = 120;
  pause = false;
  deleting_ = false;
  gameOver_ = false;
  ++gameNumber_;
  UpdateModeText();
  HideRotate();
  GenerateDefaultCubes();
  GenerateNextCube();
  // Here the clock runs only in Time mode, and the flag keeps a second one from counting the same
  // seconds twice.
  if (gameMode == GAME_MODE::Time && !countDownCoroutineIsRunning) clock_ = StartRoutine(TimeModeCountDown());
  Camera* cam = engine().mainCamera();
  const float height = cam ? 2 * cam->orthographicSize : 0;
  const float aspect = cam ? cam->aspect() : 0;
  log::Debug("height is {0},aspect is {1},width is {2}", height, aspect, height * aspect);
}

void GameMng::EndGame() {
  // Each mode keeps its own record. The key stays null for a mode outside the three, and then no
  // record is read or written.
  const char* key = nullptr;
  switch (gameMode) {
    case GAME_MODE::Normal: key = Macros::kUserSettingsNormalScore; break;
    case GAME_MODE::Invisible: key = Macros::kUserSettingsInvisibleScore; break;
    case GAME_MODE::Time: key = Macros::kUserSettingsTimeScore; break;
  }
  bool best = false;
  if (key) {
    SettingsStore& store = engine().store();
    // Equalling the record does not count: with 500 stored, 500 leaves it alone and 501 replaces
    // it. The new record is saved before it is posted, and only Normal mode posts to the
    // leaderboard.
    if (score > store.GetInt(key)) {
      best = true;
      store.SetInt(key, score);
      CommitStore();
      if (Common::GameCenter* lb = gameCenter.get(); lb && gameMode == GAME_MODE::Normal)
        lb->PostScoreToLeaderBoard(lb->leaderboard_tessoro_block, score);
    }
  }
  // Set in both cases, so a badge left from an earlier game is hidden when this one sets no
  // record.
  SetActive(newBestView, best);
  AddCoins();
  // A set isShowedVideo skips the interstitial for this one ending; the flag is cleared right
  // after, so the next game starts afresh. gainCoins is zeroed last, after AddCoins has run.
  if (!isShowedVideo) ShowInterstitialAds("endview", 0);
  isShowedVideo = false;
  gainCoins = 0;
}

void GameMng::CommitStore() {
  // What the player earned or paid for is on disk before the game goes on;
  // a failed save is logged by the store and stays pending.
  engine().store().Save();
}

// Raises a flag and leaves gameStatus alone. A game paused by its button is therefore still
// GAMING, and ChangeToGameStatus would still accept its END. The clock watches the flag, not the
// status.
void GameMng::PauseGame() {
  pause = true;
  SetActive(pauseView, true);
}

void GameMng::ResumeGame() {
  pause = false;
  SetActive(pauseView, false);
}

// ---------------------------------------------------------------- board

void GameMng::GenerateDefaultCubes() {
  Object* mv = mainView.get();
  if (!mv || !defaultCubePrefab) return;
  const Vec3 c = mv->position();
  // The distance between cell centres: tile size plus gap, turned from pixels into world units.
  const float pitch = (Macros::kCubeSize + Macros::kCubeSpace) / Macros::kPixelsPerUnit;
  for (int x = -2; x <= 2; ++x)
    for (int y = -2; y <= 2; ++y) {
      Object* o = engine().Instantiate(*defaultCubePrefab);
      Cube* cube = o ? o->GetComponent<Cube>() : nullptr;
      if (!cube) {
        log::Error("the cell template has no Cube; the board cannot be built");
        // The cells made so far stay in the list, so it can hold fewer than 25; FloodStep checks
        // for that.
        return;
      }
      o->SetPosition({c.x, c.y, 0});
      o->SetPosition({c.x + x * pitch, c.y + y * pitch, 0});
      cube->Generate(CUBE_GENERATE_MODE::BACKGROUND, CUBE_TYPE::ZERO, -1);
      cube->coordinate = {static_cast<float>(x), static_cast<float>(y)};
      cubeList.push_back(cube->ref(cube));
    }
}

// Destroys the cells and the offered piece, after stopping the work that still uses them. It can
// be called on an empty board, and ChangeToGameStatus does so on entering BEGIN or GAMING.
void GameMng::CleanCubes() {
  // The board's resolution ends with its board: nothing may act on stale cells.
  StopResolution();
  StopExplosions();
  for (auto& c : cubeList)
    if (Cube* cube = c.get()) scene().Destroy(&cube->object());
  cubeList.clear();
  if (Object* piece = nextCube.get()) {
    scene().Destroy(piece);
  }
  // Reset even when the piece is already gone, as after a drop, where DropTiles destroys the piece
  // itself.
  nextCube.reset();
}

// A snapshot in cubeList order; later changes to the cells do not reach it. A cell whose Cube is
// gone reads as ZERO, and the loop stops at the shorter of the two sizes, so a missing or partial
// board is no error here.
tessoro::board::Values GameMng::BoardValues() const {
  tessoro::board::Values v{};
  for (std::size_t i = 0; i < v.size() && i < cubeList.size(); ++i) {
    const Cube* c = cubeList[i].get();
    v[i] = c ? c->type : CUBE_TYPE::ZERO;
  }
  return v;
}

namespace {

// Runs one flood-fill step on the board's values and appends the cells it
// finds, in its order.
void FloodStep(GameMng& g, Cube* cube, std::vector<GameMng::CubeRef>& list,
               void (*step)(const tessoro::board::Values&, int, std::vector<int>&)) {
  // The indices below reach up to 24, so anything but a full board ends here with the list
  // untouched.
  if (!cube || g.cubeList.size() != 25) return;
  std::vector<int> indices;
  // The list holds references while the step wants indices, so each entry is looked up by its
  // pointer. An entry that is no longer on the board gives no index.
  for (auto& r : list)
    for (int i = 0; i < 25; ++i)
      if (g.cubeList[i].raw() == r.raw()) indices.push_back(i);
  const std::size_t before = indices.size();
  const int at = GameMng::CoordinateToCubeListIndex(static_cast<int>(cube->coordinate.x), static_cast<int>(cube->coordinate.y));
  step(g.BoardValues(), at, indices);
  // Only what the step added goes back. With two known cells and five indices afterwards, those at
  // positions 2, 3 and 4 are appended. The mark counts indices, not list entries, so an entry that
  // was not found cannot shift it.
  for (std::size_t i = before; i < indices.size(); ++i) list.push_back(g.cubeList[indices[i]]);
}

}  // namespace

// In the four direction checks the list is both input and output: cells already in it are passed
// to the step, and new ones are added behind them. Callers can thus run one check after another on
// the same list.
void GameMng::CheckLeft(Cube* cube, std::vector<CubeRef>& l) { FloodStep(*this, cube, l, &tessoro::board::CheckLeft); }
void GameMng::CheckUp(Cube* cube, std::vector<CubeRef>& l) { FloodStep(*this, cube, l, &tessoro::board::CheckUp); }
void GameMng::CheckRight(Cube* cube, std::vector<CubeRef>& l) { FloodStep(*this, cube, l, &tessoro::board::CheckRight); }
void GameMng::CheckDown(Cube* cube, std::vector<CubeRef>& l) { FloodStep(*this, cube, l, &tessoro::board::CheckDown); }

bool GameMng::CheckGameOver() const { return tessoro::board::CheckGameOver(BoardValues()); }

// ---------------------------------------------------------------- pieces

void GameMng::GenerateNextCube() {
  BoardRandom random(engine().random());
  nextCube = OfferPiece(tessoro::board::ChoosePiece(BoardValues(), maxType, random));
}

// Gives an empty reference when the template, the place or the new object is missing. The piece
// takes only x and y from its placeholder and lies at depth 0, like the cells.
ObjectRef GameMng::CreatePiece(const TemplatePtr& t, const ObjectRef& at) {
  Object* place = at.get();
  if (!t || !place) return {};
  Object* o = engine().Instantiate(*t);
  if (!o) return {};
  const Vec3 p = place->position();
  o->SetPosition({p.x, p.y, 0});
  return o->ref();
}

// Unlike GenerateNextCube, this and its double twin fix the kind of piece, draw without looking at
// the board and leave it to the caller to store the result in nextCube.
ObjectRef GameMng::GenerateSingleCube() {
  BoardRandom random(engine().random());
  return OfferPiece(tessoro::board::DrawPiece(tessoro::board::PieceKind::Single, maxType, random));
}

ObjectRef GameMng::GenerateDoubleCube() {
  BoardRandom random(engine().random());
  return OfferPiece(tessoro::board::DrawPiece(tessoro::board::PieceKind::Double, maxType, random));
}

// Turns a drawn piece into an object: the board code has already settled kind and values, so
// nothing random happens here. The rotation hint follows the kind, shown for a double and hidden
// for a single, and each kind has its own placeholder. Only tiles[0] is used for a single. The
// result may be empty.
ObjectRef GameMng::OfferPiece(const tessoro::board::Piece& p) {
  if (p.kind == tessoro::board::PieceKind::Double) {
    ShowRotate();
    ObjectRef piece = CreatePiece(doubleCubePrefab, placeholder2);
    if (Object* o = piece.get()) {
      if (auto* d = o->GetComponent<DoubleCubes>()) d->ChangeType(static_cast<int>(p.tiles[0]), static_cast<int>(p.tiles[1]));
      log::Debug("double piece at ({}, {})", o->position().x, o->position().y);
    }
    return piece;
  }
  HideRotate();
  ObjectRef piece = CreatePiece(singleCubePrefab, placeholder1);
  if (Object* o = piece.get()) {
    if (auto* s = o->GetComponent<SingleCube>()) s->Generate(p.tiles[0]);
    log::Debug("single piece at ({}, {})", o->position().x, o->position().y);
  }
  return piece;
}

void GameMng::ShowRotate() {
  Object* hint = doubleCubeBg.get();
  if (!hint) return;
  if (auto* sr = hint->GetComponent<SpriteRenderer>()) sr->SetEnabled(true);
  // A new spin replaces the one still running unseen, so spins never pile up.
  scene().tweens().KillAll(*hint);
  // Twenty poses a quarter turn, the rate the window draws the spin at: each
  // pose comes back every second, so it is drawn from a copy kept of it.
  scene().tweens().RotateAdd(*hint, -90.f, 1.0).Loop(LoopType::Restart).Steps(20);
}

// Switches off the drawing and sets the angle back, but does not stop the spin; the next
// ShowRotate ends it.
void GameMng::HideRotate() {
  Object* hint = doubleCubeBg.get();
  if (!hint) return;
  if (auto* sr = hint->GetComponent<SpriteRenderer>()) sr->SetEnabled(false);
  hint->SetLocalRotation(0);
}

// ---------------------------------------------------------------- modes

void GameMng::UpdateModeText() {
  Text* t = modeText.get();
  if (!t) return;
  switch (gameMode) {
    case GAME_MODE::Normal: t->SetText(Localization::Format("QMX.Normal")); break;
    case GAME_MODE::Invisible: t->SetText(Localization::Format("QMX.Invisible")); break;
    case GAME_MODE::Time: t->SetText(fmt::format("{}: {}s", Localization::Format("QMX.Time"), countDown)); break;
  }
  // The label's own colour is kept on the first call, before any tint. Read later, it could be the
  // warning colour, and the label would never lose it.
  if (!modeColorKept_) {
    modeColor_ = t->color;
    modeColorKept_ = true;
  }
  // Chosen anew on each call, so a game started after a timed one gets the normal colour back.
  t->color = gameMode == GAME_MODE::Time && countDown <= kClockWarnSeconds ? clockWarnColor : modeColor_;
}

// Counts one game down, one real second per turn of the loop. It waits first and tests afterwards,
// so the label shows 0 for a full second before the offer: from 120 that makes 120 steps down and
// one last wait, 121 seconds without pauses.
Routine GameMng::TimeModeCountDown() {
  countDownCoroutineIsRunning = true;
  while (countDown >= 0 && gameMode == GAME_MODE::Time) {
    // A pause is noticed between seconds, so a second already begun is still counted. The continue
    // tests the mode again before counting goes on.
    if (pause) {
      // Only the player resumes, and that input ticks the frame: a paused
      // game that nothing moves on sleeps.
      co_await WaitUntilTicked{[this] { return !pause; }};
      continue;
    }
    co_await WaitRealSeconds{1};
    if (countDown == 0) {
      PayBonusOnOffer();
      ShowAdditionalCoinsView();
      countDownCoroutineIsRunning = false;
      co_return;
    }
    countDown -= 1;
    UpdateModeText();
    // The last seconds tick, so the player hears the end coming.
    if (countDown > 0 && countDown <= kClockWarnSeconds) PlaySound(static_cast<int>(SoundEffectType::CLICK));
  }
  countDownCoroutineIsRunning = false;
}

// A handle can outlive its routine, so a non-zero value alone proves nothing; the routine must
// also still be running.
bool GameMng::leading() const {
  return (offerLead_ && RoutineRunning(offerLead_)) || (shopLead_ && RoutineRunning(shopLead_));
}

void GameMng::StopLeads() {
  if (offerLead_) StopRoutine(offerLead_);
  if (shopLead_) StopRoutine(shopLead_);
  offerLead_ = shopLead_ = 0;
}

void GameMng::StopClock() {
  // A clock belongs to its game: it ends when that game ends or is left, so
  // it can never offer a game-over for a game that is already over.
  if (clock_) StopRoutine(clock_);
  clock_ = 0;
  // A routine stopped midway does not reach its own lines that clear this flag. Left set, it would
  // keep StartGame from starting the next timed game's clock.
  countDownCoroutineIsRunning = false;
}

void GameMng::CubesTurnToNormal() {
  for (auto& c : cubeList)
    if (Cube* cube = c.get()) cube->TurnNormal();
}

void GameMng::CubesTurnInvisible() {
  for (auto& c : cubeList)
    if (Cube* cube = c.get()) cube->TurnInvisible();
  log::Debug("tiles covered");
}

// ---------------------------------------------------------------- screen handlers

void GameMng::UIBeginViewStartGameAction(int mode) {
  PlaySound(static_cast<int>(SoundEffectType::CLICK));
  // The mode must be set before the status changes, because StartGame reads it for the label and
  // the clock.
  gameMode = static_cast<GAME_MODE>(mode);
  static const char* const events[] = {"beginview:mode:normal", "beginview:mode:invisible", "beginview:mode:time"};
  // The range test guards the array: 0, 1 and 2 each have an event, any other value logs nothing.
  if (mode >= 0 && mode <= 2) LogEvent(events[mode]);
  ChangeToGameStatus(GAME_STATUS::GAMING);
}

void GameMng::UIGamingViewPauseAction() {
  // Nothing to pause once the game's end has begun, nor while the store it
  // asked for is on its way.
  if (!ToolsReady()) return;
  PlaySound(static_cast<int>(SoundEffectType::CLICK));
  PauseGame();
}

void GameMng::UIGamingViewClosePauseView() {
  PlaySound(static_cast<int>(SoundEffectType::CLICK));
  ResumeGame();
}

// Leaves the game without ending it: the BEGIN branch does not call EndGame, so no record is
// tested and no coins are added on this way out. The board is already gone when the advertisement
// is asked for.
void GameMng::PauseViewHomeAction() {
  PlaySound(static_cast<int>(SoundEffectType::CLICK));
  ChangeToGameStatus(GAME_STATUS::BEGIN);
  RandomShowInterstitialAd("gamingview:returnhome", 0);
}

void GameMng::UIOverViewHomeAction() {
  PlaySound(static_cast<int>(SoundEffectType::CLICK));
  ChangeToGameStatus(GAME_STATUS::BEGIN);
}

void GameMng::UIOverViewReplayAction() {
  // Serves a replay in the middle of a game as well as one from the end screen. The status tells
  // them apart, so it must be read before ChangeToGameStatus overwrites it.
  if (gameStatus == GAME_STATUS::GAMING) RandomShowInterstitialAd("gamingview:replayaction", 0);
  else LogEvent("endview:replayaction");
  PlaySound(static_cast<int>(SoundEffectType::CLICK));
  ChangeToGameStatus(GAME_STATUS::GAMING);
}

void GameMng::UIBeginViewSettingsAction() {
  PlaySound(static_cast<int>(SoundEffectType::WINDOW_OPEN));
  OpenSettingsView();
}

void GameMng::OpenSettingsView() { SetActive(settingsView, true); }

// Also called by OnBackKey, so the key and the button close the panel with the same sound.
void GameMng::CloseSettingsView() {
  PlaySound(static_cast<int>(SoundEffectType::WINDOW_CLOSE));
  SetActive(settingsView, false);
}

void GameMng::UIBeginViewShowLanguageView() {
  SetActive(languageView, true);
  const auto& langs = Localization::SupportedLanguages();
  log::Debug("languages {0}", langs.empty() ? std::string() : langs.front());
}

void GameMng::UIBeginViewCloseLanguageView() { SetActive(languageView, false); }

// Languages are picked by their place in the supported list, the first here and the second in
// LanguageViewChClickAction, so the order of that list matters. If the place is missing the
// language stays as it is, but the panel still closes.
void GameMng::LanguageViewEnClickAction() {
  PlaySound(static_cast<int>(SoundEffectType::CLICK));
  const auto& langs = Localization::SupportedLanguages();
  if (!langs.empty()) {
    Localization::SetLanguage(langs[0]);
    log::Debug("lang is {0}", langs[0]);
  }
  UIBeginViewCloseLanguageView();
}

void GameMng::LanguageViewChClickAction() {
  PlaySound(static_cast<int>(SoundEffectType::CLICK));
  const auto& langs = Localization::SupportedLanguages();
  if (langs.size() > 1) Localization::SetLanguage(langs[1]);
  UIBeginViewCloseLanguageView();
}

void GameMng::SettingsViewSoundAction() {
  // The click is played inside the toggle, after the stop, so switching off
  // does not cut off its own click; switching on has nothing to click with.
  ToggleSoundSettings();
}

void GameMng::UIBeginViewLeaderboardAction() {
  PlaySound(static_cast<int>(SoundEffectType::CLICK));
  OpenLeaderboardView();
}

void GameMng::OpenLeaderboardView() {
  if (Common::GameCenter* lb = gameCenter.get()) lb->ShowLeaderBoard();
}

void GameMng::SettingsViewRateAction() {
  PlaySound(static_cast<int>(SoundEffectType::CLICK));
  if (!Common::Rate::OpenRateView(engine())) NoteLinkFailed();
}

void GameMng::SettingsViewFeedbackAction() {
  PlaySound(static_cast<int>(SoundEffectType::CLICK));
  const ApplicationInfo app;
  const std::string body = "\n\nAPP NAME:" + app.productName + "\nAPP VERSION:" + app.version;
  if (!Common::Feedback::SendEmail(engine(), "Feedback", body, services::ServiceSettings::Of(engine()).feedbackAddress))
    NoteLinkFailed();
}

void GameMng::NoteLinkFailed() {
  // Nothing outside the game answered: say so rather than look broken.
  PlaySound(static_cast<int>(SoundEffectType::CANNOTDROP));
  if (Moments* m = Moments::instance.get()) m->Note(Localization::Format("UI.Moment.LinkFailed"));
}

void GameMng::ToggleSoundSettings() {
  SettingsStore& store = engine().store();
  SoundMng* sound = SoundMng::Instance();
  // Exactly 1 means on; any other value counts as off and is turned into 1. The one setting
  // governs music and effects together, and it is saved at once in both cases.
  if (store.GetInt(Macros::kUserSettingsMusic) == 1) {
    if (sound) {
      sound->StopBGMusic();
      sound->StopAllEffect();
    }
    PlaySound(static_cast<int>(SoundEffectType::CLICK));
    store.SetInt(Macros::kUserSettingsMusic, 0);
  } else {
    if (sound) sound->PlayBgMusic();
    store.SetInt(Macros::kUserSettingsMusic, 1);
  }
  store.Save();
}

void GameMng::UIBeginViewShopAction() {
  PlaySound(static_cast<int>(SoundEffectType::WINDOW_OPEN));
  OpenShopView();
}

// Silent by itself: the begin screen's button adds the window sound and the end screen's button a
// click, so a sound here would play on top of theirs.
void GameMng::OpenShopView() {
  log::Debug("Open shop view");
  SetActive(shopView, true);
}

void GameMng::UIShopViewCloseAction() {
  PlaySound(static_cast<int>(SoundEffectType::WINDOW_CLOSE));
  SetActive(shopView, false);
}

void GameMng::UIOverViewShopAction() {
  PlaySound(static_cast<int>(SoundEffectType::CLICK));
  OpenShopView();
  LogEvent("endview:openshopaction");
}

// Pairs each panel with its name. The references are copies and can be empty or outlive their
// object, so test get() before use. A new full panel has to be added by hand.
std::vector<std::pair<const char*, ObjectRef>> GameMng::Screens() const {
  return {{"beginView", beginView},       {"shopView", shopView},   {"settingsView", settingsView},
          {"languageView", languageView}, {"gamingView", gamingView}, {"pauseView", pauseView},
          {"endView", endView},           {"gainCoinsView", gainCoinsView}, {"bonusView", bonusView}};
}
