// The game controller: owns the board, the piece on offer, the score and the
// screens, and runs the status machine between home, play and the end screen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/merge.h"
#include "board/piece.h"
#include "board/scoring.h"
#include "board/types.h"
#include "economy/reward_types.h"
#include "game/common.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/scene_loader.h"

namespace tessoro::platform {
class Text;
}

class Cube;

// The controller books each drop straight into the board's own record
// (score, merged, maxType and the drop's counters): the rules in board/ and
// the screens read the same fields.
class GameMng : public tessoro::platform::Component, public tessoro::board::DropScore {
 public:
  enum class GAME_MODE : int32_t { Normal = 0, Invisible = 1, Time = 2 };

  using ObjectRef = tessoro::platform::ObjectRef;
  using TemplatePtr = std::shared_ptr<const tessoro::platform::Template>;
  using CubeRef = tessoro::platform::Ref<Cube>;

  // The live controller.
  static tessoro::platform::Ref<GameMng> instance;

  GameMng();

  // Fields, in the game's own order.
  GAME_MODE gameMode = GAME_MODE::Normal;
  TemplatePtr defaultCubePrefab, singleCubePrefab, doubleCubePrefab, doubleCubeBgPrefab;
  ObjectRef beginView, shopView, settingsView, languageView, gamingView, pauseView, endView, gainCoinsView,
      bonusView;
  ObjectRef doubleCubeBg, mainView, bonusBtn, placeholder1, placeholder2;
  // The end screen's "New best!", shown when the game beat the stored best.
  ObjectRef newBestView;
  // The Time clock's colour for its last seconds.
  static constexpr int32_t kClockWarnSeconds = 10;
  tessoro::platform::Color clockWarnColor = tessoro::platform::Color::FromRgba8(255, 80, 70);
  tessoro::platform::Ref<tessoro::platform::Text> modeText;
  int32_t countDown = 120;
  bool pause = false;
  bool countDownCoroutineIsRunning = false;
  ObjectRef nextCube;
  std::vector<CubeRef> cubeList;
  std::vector<CubeRef> waitingProcessCubeList;
  std::vector<CubeRef> combinedCubeList;
  Common::GAME_STATUS gameStatus = Common::GAME_STATUS::BEGIN;
  int32_t deleteTimes = 0;
  int32_t bombTimes = 0;
  int32_t gainCoins = 0;
  bool isShowedVideo = false;
  RewardVideoType _rewardVideoType = RewardVideoType::None;
  int32_t bonusTimes = 0;
  bool _loseFocus = false;
  bool doingGenerateNewCubeAnim = false;
  TemplatePtr oneCombineAnimPrefab, twoCombineAnimPrefab, explodeAnimPrefab;

  // Engine calls.
  void Bind(tessoro::platform::Fields& f) override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  const tessoro::platform::HandlerTable* Handlers() const override;

  // Status machine.
  void ChangeToGameStatus(Common::GAME_STATUS _status);
  bool IsGaming() const { return gameStatus == Common::GAME_STATUS::GAMING; }
  // A game is in play and its end has not begun: no game-over offer is up.
  bool InPlay() const { return IsGaming() && !gameOver_; }
  // A moment stands alone before what it announces: the game's end banner
  // before the offer (or the end screen), "Not enough coins" before the store.
  bool leading() const;
  // The tools take a press: a game in play and no store on its way.
  bool ToolsReady() const { return InPlay() && !leading(); }
  void OnBackKey();
  void OnPauseKey();
  void OnApplicationPause(bool paused) override;
  void PauseGame();
  void ResumeGame();

  // Board.
  static int CoordinateToCubeListIndex(int x, int y) { return tessoro::board::CoordinateToCubeListIndex(x, y); }
  void GenerateDefaultCubes();
  void CleanCubes();
  void CheckLeft(Cube* cube, std::vector<CubeRef>& needToBeConvert);
  void CheckUp(Cube* cube, std::vector<CubeRef>& needToBeConvert);
  void CheckRight(Cube* cube, std::vector<CubeRef>& needToBeConvert);
  void CheckDown(Cube* cube, std::vector<CubeRef>& needToBeConvert);
  bool CheckGameOver() const;
  // The board's values in list order.
  tessoro::board::Values BoardValues() const;

  // The board's record of the game's booking.
  tessoro::board::DropScore& booked() { return *this; }
  const tessoro::board::DropScore& booked() const { return *this; }

  // Pieces: the board's rules choose the kind and the tiles from the
  // engine's random source.
  void GenerateNextCube();
  // A piece of that kind with newly drawn tiles (the console's `set piece`).
  ObjectRef GenerateSingleCube();
  ObjectRef GenerateDoubleCube();
  // Puts the piece on offer; the caller keeps it in nextCube.
  ObjectRef OfferPiece(const tessoro::board::Piece& piece);
  void ShowRotate();
  void HideRotate();

  // Drop resolution: the board's rules find each pass's merge and book it;
  // the routine plays it and lets the game act between passes.
  void StartDropResolution();
  tessoro::platform::Routine DoCalculate();
  void DoGenerateNewCubeAnim(const tessoro::board::Merge& merge);
  void CombineGenerateEnd(Cube* cube);
  void RefreshGamingScoreView(bool explode);
  bool resolving() const;

  // A drop as the board stood before and after its resolution, for the
  // scripted player to hold against the board's own resolution.
  struct DropTrace {
    int number = 0;                      // drops started since the scene began
    tessoro::board::Values before{};     // the piece's tiles already in place
    std::vector<int> queue;              // the dropped cells in the order they are tried
    tessoro::board::DropScore bookedBefore;
    bool resolved = false;               // the resolution ran to its end
    tessoro::board::Values after{};
    tessoro::board::DropScore bookedAfter;
  };
  const DropTrace& lastDrop() const { return lastDrop_; }

  // Explosions: the sound, a frame later the block's tiles go, each with a
  // burst; *done turns true once the bursts have played (at once without any).
  tessoro::platform::Routine DoExplodeAnim(CubeRef cube, std::shared_ptr<bool> done);
  void DoExplosion(Cube* cube, const std::shared_ptr<bool>& done);
  // The bomb tool going off over `centre` (already charged). Clearing the
  // board stops it and its bursts.
  void Bomb(CubeRef centre);
  void ShowAdditionalCoinsView();

  // Modes.
  void UpdateModeText();
  void CubesTurnToNormal();
  void CubesTurnInvisible();
  tessoro::platform::Routine TimeModeCountDown();

  // Coins and bonus views.
  void AddCoins();
  void ShowBonusBtn();
  void HideBonusBtn();
  void HideBonusView();
  bool RewardIsReady() const;
  void BonusBtnAction();
  void BonusGetAction();
  void BonusDoubleGetAction();
  void UIGamingGainCoinsOKAction();
  void UIGamingViewGainCoinsCancelAction();
  void UIOverViewCloseBonusDialogAction();
  void GetFreeCoins();
  void RewardVideoCompleteHandler();

  // Advertising policy.
  void ShowInterstitialAds(const std::string& eventName, float eventValue);
  void RandomShowInterstitialAd(const std::string& eventName, float eventValue);

  // Tools.
  int32_t DeleteNeedCoins() const;
  int32_t UseBombNeedCoins() const;
  void UIGamingViewDeleteAction();
  void DeleteCompleteCallback();
  // The bomb's charge: false (and nothing charged) when the balance no longer covers it.
  bool ChargeBomb();
  // A tool the player cannot pay for: says so, then opens the store.
  void OpenShopForTool();

  // Screen handlers.
  void UIBeginViewStartGameAction(int mode);
  void UIGamingViewPauseAction();
  void UIGamingViewClosePauseView();
  void PauseViewHomeAction();
  void UIOverViewHomeAction();
  void UIOverViewReplayAction();
  void UIBeginViewSettingsAction();
  void OpenSettingsView();
  void CloseSettingsView();
  void UIBeginViewShowLanguageView();
  void UIBeginViewCloseLanguageView();
  void LanguageViewEnClickAction();
  void LanguageViewChClickAction();
  void SettingsViewSoundAction();
  void UIBeginViewLeaderboardAction();
  void OpenLeaderboardView();
  void SettingsViewRateAction();
  void SettingsViewFeedbackAction();
  void UIBeginViewShopAction();
  void OpenShopView();
  void UIShopViewCloseAction();
  void UIOverViewShopAction();

  // The screen fields by name, for the console.
  std::vector<std::pair<const char*, ObjectRef>> Screens() const;
  static const char* ModeName(GAME_MODE m);

 private:
  void StartGame();
  void EndGame();
  void ToggleSoundSettings();
  // A link or service that nothing on this device could open.
  void NoteLinkFailed();
  void ShowBonusView();
  void ShowRewardedVideoAds();
  // The bonus a doubling video was asked for: the game can end (and pay and
  // clear `gainCoins`) while the video plays.
  int32_t bonusVideoGain_ = 0;
  void DeleteAnim(tessoro::platform::Vec3 to);
  // A deletion in flight is called off: the piece comes back, nothing is charged.
  void CancelDeletion();
  // A bonus the player could still take when the clock runs out is paid.
  void PayBonusOnOffer();
  void CommitStore();
  void PlaySound(int type);
  void LogEvent(const std::string& name);
  tessoro::platform::ObjectRef CreatePiece(const TemplatePtr& t, const ObjectRef& at);
  void SetActive(const ObjectRef& o, bool on);
  bool IsActive(const ObjectRef& o) const;
  void PlaceConnectors(Cube* target, Cube* absorbed, std::vector<std::pair<std::string, ObjectRef>>& placed);
  void StopResolution();
  // The bomb and every burst still playing end with the board they hit.
  void StopExplosions();
  // The merge the next pass makes, by the board's rules; none once the drop is resolved.
  std::optional<tessoro::board::Merge> NextMerge() const;
  void StopClock();
  // The game-over offer once its banner has been seen: the gain is drawn,
  // then the offer opens or, with no video to offer, the game ends.
  tessoro::platform::Routine OfferAfterBanner();
  void OfferAdditionalCoins();
  tessoro::platform::Routine ShopAfterNote();
  // What a moment was leading into is called off (the game moved on).
  void StopLeads();
  tessoro::platform::RoutineId offerLead_ = 0, shopLead_ = 0;
  tessoro::platform::RoutineId resolution_ = 0;
  tessoro::platform::RoutineId explosion_ = 0;
  tessoro::platform::RoutineId bomb_ = 0;
  std::vector<ObjectRef> bursts_;
  DropTrace lastDrop_;
  tessoro::platform::RoutineId clock_ = 0;
  bool deleting_ = false;  // a deleted piece is flying away
  tessoro::platform::Vec3 deleteFrom_, deleteScale_;
  // Counts game starts: what a game left behind (a flight's end, a video's
  // reward) acts only if its game is still the one in play.
  int gameNumber_ = 0;
  int offerVideoGame_ = -1;  // the game whose game-over video was asked for
  bool gameOver_ = false;    // this game's end has begun (its offer is up)
  tessoro::platform::Color modeColor_{};  // the mode caption's own colour
  bool modeColorKept_ = false;
};
