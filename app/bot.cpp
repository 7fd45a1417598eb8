// The console's bot player. It acts only as a person could (taps on what is
// on screen, drags of the piece and the bomb, the back key, the answers a
// person gives the ad and store stand-ins) and reads the engine only to see
// what is on screen and to check what the game did.
#include "app/bot.h"

#include "app/quit_signals.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>

#include "board/macros.h"
#include "board/merge.h"
#include "game/double_cubes.h"
#include "game/game_mng.h"
#include "game/single_cube.h"
#include "game/cube.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/input.h"
#include "platform/store/bounded_log.h"
#include "platform/store/files.h"
#include "platform/store/json_file.h"
#include "platform/store/settings_store.h"
#include "platform/services/ad_sandbox.h"
#include "platform/services/purchase_sandbox.h"
#include "platform/ui/button.h"
#include "services/ads_manager.h"
#include "services/analytics_manager.h"
#include "services/purchaser.h"

using namespace tessoro::platform;
using json = nlohmann::ordered_json;
using Common::GAME_STATUS;
using Common::Macros;

namespace {

struct BotStop {
  std::string check, detail;
};

// A tool's price after n uses in a game: base × 2ⁿ, held at the 32-bit top.
int64_t Doubled(int n, int64_t base) {
  if (n < 0) return -1;
  if (n >= 40) return std::numeric_limits<int32_t>::max();
  return std::min<int64_t>(base << n, std::numeric_limits<int32_t>::max());
}

struct Point {
  double x = 0, y = 0;
};

// What the player earned or paid for: the stored values the ledger and the
// disk check follow.
const char* const kEarned[] = {Macros::kUserSettingsCoins,        Macros::kUserSettingsRemovedAd,
                               Macros::kUserSettingsDoubleCoins,  Macros::kUserSettingsNormalScore,
                               Macros::kUserSettingsInvisibleScore, Macros::kUserSettingsTimeScore,
                               Common::Purchaser::kLastGrantedPurchase};

// The earned values of a settings object (null where absent).
json Earned(const nlohmann::json& settings) {
  json out = json::object();
  for (const char* key : kEarned) {
    const bool has = settings.is_object() && settings.contains(key) && settings[key].is_number_integer();
    out[key] = has ? json(settings[key].get<int64_t>()) : json(nullptr);
  }
  return out;
}

// An append-only journal of one JSON line each, appended before the next
// step: what a kill test reads back to know what was committed. A line cut
// short by a kill is the last one and has no newline. Its budget is what a
// reader takes whole: only a run far longer than a test's loses its start.
class Journal {
 public:
  // Null, with *error, when the file cannot be appended to.
  static std::shared_ptr<Journal> Open(Files& files, const std::filesystem::path& file, std::string* error) {
    std::shared_ptr<Journal> journal(new Journal(files, file));
    if (!journal->log_.Open(error)) return nullptr;
    return journal;
  }
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  void Write(const json& line) {
    std::string error;
    if (!log_.Append(line.dump() + "\n", &error)) tessoro::platform::log::Warn("bot: the journal: {}", error);
  }

 private:
  Journal(Files& files, std::filesystem::path file) : log_(files, std::move(file), kDefaultMaxFileBytes) {}
  tessoro::platform::BoundedLog log_;
};

class Bot {
 public:
  Bot(Engine& e, const ConsoleLine& run, uint64_t seed, std::vector<int> modes, std::shared_ptr<Journal> journal)
      : e_(e), run_(run), rng_(seed), seed_(seed), modes_(std::move(modes)), journal_(std::move(journal)) {}

  json Play(int games) {
    const auto began = std::chrono::steady_clock::now();
    try {
      Must(fmt::format("seed {}", seed_));
      // Ads fill, so that videos can be watched, skipped and fail.
      Must("ads fill on");
      // What was granted before the run (a purchase delivered again at
      // start-up) is in the balance already, not in this run's ledger.
      if (AnalyticsManager* a = AnalyticsManager::Instance()) {
        a->TakeEvents();
        a->TakeBusinessEvents();
      }
      coins_ = startCoins_ = Coins();
      doubled_ = e_.store().GetInt(Macros::kUserSettingsDoubleCoins) == 1;
      Observe();
      Check();
      if (journal_) journal_->Write({{"start", Earned(DiskSettings())}});
      int sinceLastEnd = 0;
      while (games_ < games) {
        // A quit signal ends the run between actions, so the way out that
        // commits the store is not kept waiting for the last game.
        if (const int sig = QuitSignal())
          return json{{"ok", false},
                      {"error", fmt::format("bot: stopped by signal {} after {} games and {} actions", sig, games_, actions_)},
                      {"check", "quit signal"}, {"games", games_}, {"actions", actions_}};
        const int ended = games_;
        Act();
        ++actions_;
        Check();
        if (journal_) WriteLedger();
        sinceLastEnd = games_ == ended ? sinceLastEnd + 1 : 0;
        if (sinceLastEnd > 20000) Stop("progress", "twenty thousand actions without a game's end");
      }
    } catch (const BotStop& s) {
      return json{{"ok", false},
                  {"error", fmt::format("bot: check \"{}\" failed after action {} \"{}\" (seed {}, game {}): {}", s.check,
                                        actions_ + 1, action_, seed_, games_ + 1, s.detail)},
                  {"check", s.check},
                  {"action", action_},
                  {"seed", seed_},
                  {"game", games_ + 1}};
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return json{{"ok", true},          {"games", games_},         {"actions", actions_},
                {"payments", payments_}, {"charges", charges_}, {"purchases", purchases_},
                {"seconds", std::round(seconds * 1000) / 1000}};
  }

 private:
  [[noreturn]] void Stop(std::string check, std::string detail) { throw BotStop{std::move(check), std::move(detail)}; }

  json Run(const std::string& line) { return run_(line); }
  json Must(const std::string& line) {
    json r = run_(line);
    if (!r.value("ok", false)) Stop("console", fmt::format("`{}` was refused: {}", line, r.value("error", r.dump())));
    return r;
  }

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  // An index drawn by weight.
  int Weighted(std::initializer_list<int> w) {
    int total = 0;
    for (int x : w) total += x;
    int r = Pick(total), i = 0;
    for (int x : w) {
      if (r < x) return i;
      r -= x;
      ++i;
    }
    return 0;
  }

  GameMng& Game() {
    GameMng* g = GameMng::instance.get();
    if (!g) Stop("scene", "the game scene is not running");
    return *g;
  }
  int32_t Coins() { return e_.store().GetInt(Macros::kUserSettingsCoins); }

  std::string AdShowing() {
    AdsManager* m = AdsManager::Instance();
    auto* box = m ? dynamic_cast<AdSandbox*>(m->sdk()) : nullptr;
    return box ? box->showing() : "none";
  }
  std::string StoreShowing() {
    Object* o = e_.scene().Find("StoreSandbox");
    auto* s = o ? o->GetComponent<PurchaseSandbox>() : nullptr;
    return s ? s->showing() : "none";
  }

  // ------------------------------------------------------------ what is on screen

  // Buttons a finger could press now: shown, interactable and on top at
  // their centre. Buttons that leave the game (quit, or open a browser or a
  // mail program) are left alone.
  void CollectButtons(Object& o, std::vector<Button*>& out) {
    if (!o.activeSelf() || o.destroyed()) return;
    if (auto* b = o.GetComponent<Button>(); b && b->enabled() && b->interactable() && !LeavesTheGame(*b)) {
      const Vec2 c = CentreOf(o);
      if (e_.input().HitTest(e_.scene(), e_, c, kWantsClick) == b) out.push_back(b);
    }
    for (auto& ch : o.children()) CollectButtons(*ch, out);
  }
  static bool LeavesTheGame(const Button& b) {
    const std::string& h = b.handlerName();
    if (h == "SettingsViewRateAction" || h == "SettingsViewFeedbackAction") return true;
    const Object* panel = b.object().parent();
    const Object* view = panel ? panel->parent() : nullptr;
    const std::string owner = view ? view->name() : "";
    return (owner == "ExitPrompt" && h == "AdClose") || (owner == "Rating" && h == "AdClose");
  }
  std::vector<Button*> Buttons() {
    std::vector<Button*> out;
    CollectButtons(e_.scene().root(), out);
    // Only the modes the bot was asked to play.
    std::erase_if(out, [&](Button* b) {
      return b->handlerName() == "UIBeginViewStartGameAction" &&
             std::find(modes_.begin(), modes_.end(), b->arg()) == modes_.end();
    });
    return out;
  }
  static Vec2 CentreOf(const Object& o) { return o.WorldMatrix().Apply(o.LocalRect().center()); }

  // Console points: design pixels from the top-left, y down.
  Point ToConsole(Vec2 engine) const { return {engine.x, e_.screenSize().y - engine.y}; }
  void TapAt(Point p) {
    action_ = fmt::format("tap {:.2f} {:.2f}", p.x, p.y);
    Must(action_);
  }
  void TapButton(Button& b) {
    lastHandler_ = b.handlerName();
    TapAt(ToConsole(CentreOf(b.object())));
    action_ += fmt::format(" ({})", b.object().Path());
  }
  bool TapRandomButton() {
    auto all = Buttons();
    if (all.empty()) return false;
    TapButton(*all[Pick(static_cast<int>(all.size()))]);
    return true;
  }
  // One of the buttons bound to `handler`, drawn at random.
  bool TapHandler(const std::string& handler) {
    auto all = Buttons();
    std::erase_if(all, [&](Button* b) { return b->handlerName() != handler; });
    if (all.empty()) return false;
    TapButton(*all[Pick(static_cast<int>(all.size()))]);
    return true;
  }

  std::optional<Point> Locate(const std::string& what) {
    json r = Run("locate " + what);
    if (!r.value("ok", false)) return std::nullopt;
    return Point{r["x"].get<double>() + r["w"].get<double>() / 2, r["y"].get<double>() + r["h"].get<double>() / 2};
  }

  // A dragged piece or the bomb stands above the finger by this much.
  double Lift() {
    if (lift_ > 0) return lift_;
    const auto a = Locate("cell:0,0"), b = Locate("cell:1,0");
    if (!a || !b) return 0;
    lift_ = 1.8 * std::hypot(b->x - a->x, b->y - a->y) / static_cast<double>(Macros::kCellPitch);
    return lift_;
  }

  // Drags what is under `grab` so that it is let go over `target`. The
  // press lands one step short of `grab`, so the move that starts the drag
  // lands on it and the lift counts from there.
  void DragOnto(Point grab, Point target, const char* what) {
    const Point to{target.x, target.y + Lift()};
    const double dx = to.x - grab.x, dy = to.y - grab.y;
    const double d = std::hypot(dx, dy);
    const int steps = std::max(1, static_cast<int>(d / (20 + Pick(30))));
    const Point from{grab.x - dx / steps, grab.y - dy / steps};
    action_ = fmt::format("drag {:.3f} {:.3f} {:.3f} {:.3f} {}", from.x, from.y, to.x, to.y, steps + 1);
    Must(action_);
    action_ += fmt::format(" ({})", what);
  }

  // A cell to aim at: mostly an empty one, sometimes any.
  Point TargetCell() {
    GameMng& g = Game();
    std::vector<int> empty;
    for (std::size_t i = 0; i < g.cubeList.size(); ++i)
      if (Cube* c = g.cubeList[i].get(); c && c->type == Common::CUBE_TYPE::ZERO) empty.push_back(static_cast<int>(i));
    int index = Pick(25);
    if (!empty.empty() && Chance(0.85)) index = empty[Pick(static_cast<int>(empty.size()))];
    // The list runs column by column from the bottom-left cell.
    const int x = index / 5 - 2, y = index % 5 - 2;
    if (auto p = Locate(fmt::format("cell:{},{}", x, y))) return *p;
    return {0, 0};
  }

  // ------------------------------------------------------------ actions

  void Act() {
    lastHandler_.clear();
    action_ = "none";
    GameMng& g = Game();
    const std::string ad = AdShowing(), store = StoreShowing();
    if (ad != "none" && ad != "notification") {
      switch (Weighted({ad == "rewarded" ? 3 : 0, ad == "rewarded" ? 2 : 0, ad == "rewarded" ? 1 : 0, 2, 4, 2})) {
        case 0: Must(action_ = "video finish"); break;
        case 1: Must(action_ = "video skip"); break;
        case 2: Must(action_ = "video fail"); break;
        case 3: Must(action_ = "key back"); break;
        case 4: TapAnyOrWait(); break;
        default: Wait(); break;
      }
    } else if (store != "none") {
      const int answer = store == "confirm" ? 1 : 0;
      switch (Weighted({3 * answer, 2 * answer, 3, 1})) {
        case 0: Must(action_ = "iap answer buy"); break;
        case 1: Must(action_ = "iap answer cancel"); break;
        case 2: TapAnyOrWait(); break;
        default: Must(action_ = "key back"); break;
      }
    } else if (g.gameStatus == GAME_STATUS::BEGIN) {
      switch (Weighted({12, 5, 1, 1})) {
        case 0:
          if (!TapHandler("UIBeginViewStartGameAction") && !TapRandomButton()) Wait();
          break;
        case 1: TapAnyOrWait(); break;
        case 2: Must(action_ = "key back"); break;
        default: Notification(); break;
      }
    } else if (g.InPlay() && !g.pause) {
      switch (Weighted({50, 6, 3, 3, 1, 4, 1, 1, 2, 1})) {
        case 0: DropPiece(); break;
        case 1: TurnPiece(); break;
        case 2: TapOrWait("UIGamingViewDeleteAction"); break;
        case 3: Bomb(); break;
        case 4: TapOrWait("UIGamingViewPauseAction"); break;
        case 5: TapAnyOrWait(); break;
        case 6: Must(action_ = "key back"); break;
        case 7: Notification(); break;
        case 8: Wait(); break;
        default: Must(action_ = Chance(0.7) ? "ads fill on" : "ads fill off"); break;
      }
    } else if (g.IsGaming() && g.pause && Chance(0.85)) {
      // Mostly back to the game: a game given up seldom ends.
      if (!TapHandler("UIGamingViewClosePauseView") && !TapRandomButton()) Wait();
    } else {
      // Paused, an offer open, or the end screen.
      switch (Weighted({8, 1, 1, 1, 1})) {
        case 0: TapAnyOrWait(); break;
        case 1: Must(action_ = "key back"); break;
        case 2: Notification(); break;
        case 3: Bomb(); break;
        default: Wait(); break;
      }
    }
    StepFrames();
  }

  void TapAnyOrWait() {
    if (!TapRandomButton()) Wait();
  }
  void TapOrWait(const char* handler) {
    if (!TapHandler(handler)) Wait();
  }
  void Wait() {
    action_ = fmt::format("advance {:.2f}", 0.25 * (1 + Pick(12)));
    Must(action_);
  }
  void Notification() { Must(action_ = Chance(0.5) ? "notification show" : "notification view"); }

  // Drops the piece where it fits (tile 2 sits where the piece's turn puts
  // it), now and then anywhere; a piece that fits nowhere is turned.
  void DropPiece() {
    const auto grab = Locate("piece:1");
    if (!grab) return Wait();
    GameMng& g = Game();
    const auto second = Locate("piece:2");
    const double pitch = Lift() / 1.8 * static_cast<double>(Macros::kCellPitch);
    int ox = 0, oy = 0;
    if (second && pitch > 0) {
      ox = static_cast<int>(std::lround((second->x - grab->x) / pitch));
      oy = static_cast<int>(std::lround((grab->y - second->y) / pitch));  // console y grows down
    }
    auto empty = [&](int x, int y) {
      if (x < -2 || x > 2 || y < -2 || y > 2) return false;
      Cube* c = g.cubeList[GameMng::CoordinateToCubeListIndex(x, y)].get();
      return c && c->type == Common::CUBE_TYPE::ZERO;
    };
    std::vector<std::pair<int, int>> fits;
    for (int x = -2; x <= 2; ++x)
      for (int y = -2; y <= 2; ++y)
        if (empty(x, y) && (!second || empty(x + ox, y + oy))) fits.emplace_back(x, y);
    if (fits.empty() && second && Chance(0.9)) return TurnPiece();
    std::pair<int, int> at{Pick(5) - 2, Pick(5) - 2};
    if (!fits.empty() && Chance(0.9)) at = fits[Pick(static_cast<int>(fits.size()))];
    const auto target = Locate(fmt::format("cell:{},{}", at.first, at.second));
    if (!target) return Wait();
    DragOnto(*grab, *target, "the piece");
  }
  void TurnPiece() {
    const auto at = Locate("piece");
    if (!at) return Wait();
    TapAt(*at);
    action_ += " (the piece)";
  }
  void Bomb() {
    const auto grab = Locate("bomb");
    if (!grab) return Wait();
    Point target = TargetCell();
    if (Chance(0.1)) target = {target.x + 40 + Pick(400), target.y};  // off the board or between cells
    DragOnto(*grab, target, "the bomb");
  }

  // Sometimes the next action comes at once, sometimes a little later, and
  // sometimes once everything has come to rest.
  void StepFrames() {
    switch (Pick(3)) {
      case 0: break;
      case 1: Must(fmt::format("frames {}", 1 + Pick(30))); break;
      default:
        for (int i = 0; i < 60; ++i) {
          GameMng& g = Game();
          if (!g.resolving() && !g.leading() && !e_.Animating()) break;
          Must("frames 5");
        }
        break;
    }
  }

  // ------------------------------------------------------------ checks

  int LivePieces() { return CountPieces(e_.scene().root()); }
  static int CountPieces(const Object& o) {
    if (o.destroyed()) return 0;
    int n = (o.GetComponent<SingleCube>() || o.GetComponent<DoubleCubes>()) ? 1 : 0;
    for (const auto& ch : o.children()) n += CountPieces(*ch);
    return n;
  }

  // What this action changed in the game, as the bot sees it.
  void Observe() {
    GameMng& g = Game();
    status_ = g.gameStatus;
    deleteTimes_ = g.deleteTimes;
    bombTimes_ = g.bombTimes;
  }

  void Check() {
    GameMng& g = Game();
    if (e_.quitRequested()) Stop("still running", "the game asked to quit");
    const GAME_STATUS was = status_;
    const bool newGame = lastHandler_ == "UIBeginViewStartGameAction" || lastHandler_ == "UIOverViewReplayAction";

    // Board and piece.
    const int pieces = LivePieces();
    if (pieces > 1) Stop("one piece on offer", fmt::format("{} pieces are in the scene", pieces));
    if (g.resolving() && pieces != 0) Stop("no piece during a resolution", "a piece is on offer while a drop resolves");
    if (g.IsGaming() || g.gameStatus == GAME_STATUS::PAUSE) {
      if (g.cubeList.size() != 25) Stop("25 cells", fmt::format("the board has {} cells", g.cubeList.size()));
      for (std::size_t i = 0; i < 25; ++i) {
        Cube* c = g.cubeList[i].get();
        if (!c) Stop("25 cells", fmt::format("cell {} is gone", i));
        const int v = static_cast<int>(c->type);
        if (v < 0 || v > 7) Stop("cell values 0-7", fmt::format("cell {} holds {}", i, v));
      }
    } else {
      // Nothing of a game runs after its end.
      if (!g.cubeList.empty()) Stop("nothing after the end", "the board is still there out of play");
      if (pieces != 0) Stop("nothing after the end", "a piece is on offer out of play");
      if (g.resolving()) Stop("nothing after the end", "a drop resolves out of play");
    }

    // A game ends once: the end screen comes from a game in play, and its
    // gain is paid then.
    if (g.gameStatus == GAME_STATUS::END && was != GAME_STATUS::END) {
      if (was != GAME_STATUS::GAMING) Stop("a game ends once", fmt::format("the end came from {}", Common::ToString(was)));
      if (ended_) Stop("a game ends once", "this game had ended before");
      ended_ = true;
      ++games_;
    }
    if (g.IsGaming() && (was != GAME_STATUS::GAMING || newGame)) {
      ended_ = false;
    }

    // Tool uses: the counts start again with a game and only grow in it.
    int64_t charged = 0;
    int deleteFrom = deleteTimes_, bombFrom = bombTimes_;
    const bool reset = newGame && g.IsGaming();
    if (g.deleteTimes < deleteTimes_ || g.bombTimes < bombTimes_ || reset) {
      if (!newGame) Stop("prices", fmt::format("the use counts fell from {}/{} to {}/{} in one game", deleteTimes_,
                                               bombTimes_, g.deleteTimes, g.bombTimes));
      deleteFrom = bombFrom = 0;
    }
    for (int n = deleteFrom; n < g.deleteTimes; ++n) charged += Doubled(n, Macros::kDeleteCubesStartCost);
    for (int n = bombFrom; n < g.bombTimes; ++n) charged += Doubled(n, Macros::kDeleteCubesStartCost * 4);
    charges_ += std::max(0, g.deleteTimes - deleteFrom) + std::max(0, g.bombTimes - bombFrom);
    if (g.DeleteNeedCoins() != Doubled(g.deleteTimes, Macros::kDeleteCubesStartCost))
      Stop("prices", fmt::format("the delete price is {} after {} uses", g.DeleteNeedCoins(), g.deleteTimes));
    if (g.UseBombNeedCoins() != Doubled(g.bombTimes, Macros::kDeleteCubesStartCost * 4))
      Stop("prices", fmt::format("the bomb price is {} after {} uses", g.UseBombNeedCoins(), g.bombTimes));

    // Packs granted, from the store's business events.
    int64_t packs = 0;
    if (AnalyticsManager* a = AnalyticsManager::Instance()) {
      a->TakeEvents();
      for (const std::string& ev : a->TakeBusinessEvents()) {
        ++purchases_;
        // currency:amount:type:id:name; a pack's name is its coins.
        const auto colon = ev.rfind(':');
        const std::string name = colon == std::string::npos ? ev : ev.substr(colon + 1);
        if (name.ends_with("coins") && !name.empty() && name[0] >= '0' && name[0] <= '9') {
          int v = 0;
          const auto r = std::from_chars(name.data(), name.data() + name.size() - 5, v);
          if (r.ec != std::errc{} || r.ptr != name.data() + name.size() - 5) Stop("packs", "a pack of unknown size: " + ev);
          packs += v;
        }
      }
    }

    // The ledger: whatever rose beyond the charges and packs is a payment,
    // never a loss, and doubled when double coins was owned throughout.
    const int32_t now = Coins();
    if (now < 0) Stop("balance never negative", fmt::format("the balance is {}", now));
    const bool doubledNow = e_.store().GetInt(Macros::kUserSettingsDoubleCoins) == 1;
    int64_t paid = static_cast<int64_t>(now) - coins_ + charged - packs;
    // A new game's press can come a frame after the old game's deletion
    // landed: that last charge is gone from the counts, not from the balance.
    if (paid < 0 && reset && -paid == Doubled(deleteTimes_, Macros::kDeleteCubesStartCost)) {
      charged -= paid;
      paid = 0;
      ++charges_;
    }
    if (now != std::numeric_limits<int32_t>::max()) {
      if (paid < 0)
        Stop("ledger", fmt::format("the balance went from {} to {}: {} charged and {} in packs leave {} unexplained",
                                   coins_, now, charged, packs, -paid));
      if (paid > 0 && doubled_ && doubledNow && paid % 2 != 0)
        Stop("ledger", fmt::format("a payment of {} with double coins owned", paid));
      if (paid > 0) ++payments_;
      paidSum_ += paid;
      chargedSum_ += charged;
      packSum_ += packs;
    } else {
      // Held at the top, the balance no longer adds up.
      ledgerExact_ = false;
    }
    coins_ = now;
    doubled_ = doubledNow;

    CheckDrop(g);
    CheckDisk();
    Observe();
  }

  // Each drop that has resolved since the last look ends where the board's
  // own resolution of the same board ends.
  void CheckDrop(const GameMng& g) {
    const GameMng::DropTrace& d = g.lastDrop();
    if (d.number == checkedDrop_ || !d.resolved) return;
    checkedDrop_ = d.number;
    const std::string wrong = DropMismatch(d);
    if (!wrong.empty()) Stop("drop resolves as the board rules do", wrong);
  }

  nlohmann::json DiskSettings() {
    SettingsStore& store = e_.store();
    nlohmann::json disk;
    std::string fault;
    if (ReadJsonFile(e_.files(), store.File(), &disk, &fault) != ReadResult::Ok)
      Stop("disk equals memory", fmt::format("{} cannot be read: {}", store.File().string(), fault));
    return disk;
  }

  // What the player earned or paid for is on disk as it is in memory.
  void CheckDisk() {
    SettingsStore& store = e_.store();
    nlohmann::json disk = DiskSettings();
    for (const char* key : kEarned) {
      const bool inMemory = store.HasKey(key);
      const bool onDisk = disk.is_object() && disk.contains(key) && disk[key].is_number_integer();
      const int64_t m = inMemory ? store.GetInt(key) : 0, d = onDisk ? disk[key].get<int64_t>() : 0;
      if (inMemory != onDisk || m != d)
        Stop("disk equals memory", fmt::format("\"{}\" is {} in memory and {} on disk", key,
                                               inMemory ? std::to_string(m) : "absent",
                                               onDisk ? std::to_string(d) : "absent"));
    }
  }

  // The run's ledger so far and what it leaves on disk, for a kill test to
  // hold the disk it finds against. The prices say what the next charge may
  // take.
  void WriteLedger() {
    GameMng& g = Game();
    journal_->Write({{"ledger",
                      {{"action", actions_},
                       {"start", startCoins_},
                       {"paid", paidSum_},
                       {"charged", chargedSum_},
                       {"packs", packSum_},
                       {"exact", ledgerExact_},
                       {"prices", {g.DeleteNeedCoins(), g.UseBombNeedCoins()}},
                       {"earned", Earned(DiskSettings())}}}});
  }

  Engine& e_;
  const ConsoleLine& run_;
  std::mt19937_64 rng_;
  uint64_t seed_;
  std::vector<int> modes_;
  std::shared_ptr<Journal> journal_;
  std::string action_ = "start", lastHandler_;
  double lift_ = 0;

  int games_ = 0;
  int checkedDrop_ = 0;
  long long actions_ = 0, payments_ = 0, charges_ = 0, purchases_ = 0;
  GAME_STATUS status_ = GAME_STATUS::BEGIN;
  bool ended_ = false;
  int deleteTimes_ = 0, bombTimes_ = 0;
  int32_t coins_ = 0;
  bool doubled_ = false;
  int64_t startCoins_ = 0, paidSum_ = 0, chargedSum_ = 0, packSum_ = 0;
  bool ledgerExact_ = true;
};

std::string Picture(const tessoro::board::Values& v) {
  std::string out;
  for (int y = 2; y >= -2; --y) {
    for (int x = -2; x <= 2; ++x) {
      const int value = static_cast<int>(v[static_cast<std::size_t>(tessoro::board::CoordinateToCubeListIndex(x, y))]);
      out += value == 0 ? '.' : static_cast<char>('0' + value);
    }
    if (y > -2) out += '/';
  }
  return out;
}

}  // namespace

std::string DropMismatch(const GameMng::DropTrace& d) {
  tessoro::board::Values values = d.before;
  tessoro::board::DropScore s = d.bookedBefore;
  try {
    tessoro::board::ResolveDrop(values, s, d.queue);
  } catch (const std::out_of_range& e) {
    return fmt::format("drop {} queued a cell off the board: {}", d.number, e.what());
  }
  std::vector<std::string> wrong;
  if (values != d.after) wrong.push_back(fmt::format("the board is {}, the rules give {}", Picture(d.after), Picture(values)));
  auto field = [&](const char* name, int64_t game, int64_t rules) {
    if (game != rules) wrong.push_back(fmt::format("{} is {}, the rules give {}", name, game, rules));
  };
  const tessoro::board::DropScore& a = d.bookedAfter;
  field("score", a.score, s.score);
  field("oneDropScore", a.oneDropScore, s.oneDropScore);
  field("generateNewCubesOneDrop", a.generateNewCubesOneDrop, s.generateNewCubesOneDrop);
  field("merged", a.merged, s.merged);
  field("lastCombinedCubeType", static_cast<int>(a.lastCombinedCubeType), static_cast<int>(s.lastCombinedCubeType));
  field("maxType", static_cast<int>(a.maxType), static_cast<int>(s.maxType));
  if (wrong.empty()) return "";
  return fmt::format("drop {} of {} at cells {}: {}", d.number, Picture(d.before), fmt::join(d.queue, ","),
                     fmt::join(wrong, "; "));
}

namespace {

std::optional<long long> WholeNumber(const std::string& s) {
  long long v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc{} || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

json RunBot(const std::vector<std::string>& a, Engine& engine, const ConsoleLine& run) {
  auto refuse = [](std::string what) { return json{{"ok", false}, {"error", std::move(what)}}; };
  if (a.size() < 2 || a.size() > 5) return refuse("usage: bot GAMES [Normal|Invisible|Time|any] [SEED] [JOURNAL]");
  const auto games = WholeNumber(a[1]);
  if (!games || *games < 1 || *games > 10'000'000) return refuse(fmt::format("bot: GAMES \"{}\" is not a number of games from 1 to 10000000", a[1]));
  std::vector<int> modes{0, 1, 2};
  if (a.size() >= 3) {
    if (a[2] == "Normal") modes = {0};
    else if (a[2] == "Invisible") modes = {1};
    else if (a[2] == "Time") modes = {2};
    else if (a[2] != "any") return refuse(fmt::format("bot: unknown mode \"{}\" (known: Normal, Invisible, Time, any)", a[2]));
  }
  uint64_t seed = 1;
  if (a.size() >= 4) {
    const auto s = WholeNumber(a[3]);
    if (!s || *s < 0) return refuse(fmt::format("bot: SEED \"{}\" is not a whole number from 0 up", a[3]));
    seed = static_cast<uint64_t>(*s);
  }
  std::shared_ptr<Journal> journal;
  if (a.size() == 5) {
    std::string error;
    journal = Journal::Open(engine.files(), a[4], &error);
    if (!journal) return refuse(fmt::format("bot: cannot open the journal \"{}\": {}", a[4], error));
    // Every save from here on is journaled before it is written, also the
    // one at the way out after the run.
    engine.store().OnBeforeWrite([journal](const nlohmann::json& settings) { journal->Write({{"commit", Earned(settings)}}); });
  } else {
    engine.store().OnBeforeWrite(nullptr);
  }
  Bot bot(engine, run, seed, modes, journal);
  return bot.Play(static_cast<int>(*games));
}
