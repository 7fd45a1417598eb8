/*
 * Simulates ads, notifications and a rating prompt with views of the scene. The ad objects made by
 * the Create functions load and show against one AdSandbox, and a screen opened through ShowScreen
 * becomes `current`, which holds what its buttons run. Whatever ends a screen empties `current`
 * first and then runs one of its callbacks, which hides the view and passes the outcome on.
 * Outcomes reach the game through Later, from the frame loop and not from inside the call that
 * caused them. ShowScreen replaces `current` unasked, so its callers first make sure that no other
 * screen is up.
 */
#include "platform/services/ad_sandbox.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/locale/localization.h"
#include "platform/ui/localized_text.h"
#include "platform/services/rating_state.h"
#include "platform/store/files.h"
#include "platform/ui/text.h"
#include "platform/ui/input.h"

namespace tessoro::platform {

// The screen now waiting for an answer, and what each way of ending it runs. It is held by shared
// pointer so that OnBackKey can keep it and tell later, by comparing pointers, whether the same
// showing is still up.
struct AdSandbox::Current {
  std::string kind;
  std::function<void()> close;  // close, quit, rate now
  std::function<void()> other;  // skip, keep playing, later
  std::function<void()> fail;   // a video that breaks off with an error
  double videoEnds = 0;
  bool rewarded = true;  // a rewarded video counts down to its reward
};

namespace {

constexpr int kNoFill = 3;
constexpr int kNotReady = 4;
constexpr int kVideoFailed = 5;
constexpr int kAlreadyShowing = 6;  // another ad is on screen

// What every ad object of the sandbox holds: the sandbox it shows on, and a
// token whose lifetime guards each callback it schedules, so that nothing
// runs for an ad that is gone.
class SandboxAd {
 protected:
  explicit SandboxAd(Ref<AdSandbox> box) : box_(std::move(box)) {}
  AdSandbox* box() const { return box_.get(); }
  // Wraps f so that it runs only while this ad exists.
  template <class F>
  auto Guard(F f) {
    // Only a weak reference to the token is held, so a pending callback does not prolong the
    // token's life; once the ad is destroyed the lock fails and the call does nothing. That is
    // what lets the callbacks below capture a plain `this`.
    return [w = std::weak_ptr<bool>(alive_), f = std::move(f)](auto&&... a) mutable {
      if (w.lock()) f(std::forward<decltype(a)>(a)...);
    };
  }
  // Runs f(sandbox) after `seconds` (0: from the next frame) while both the
  // ad and the sandbox exist.
  template <class F>
  void After(double seconds, F f) {
    if (AdSandbox* b = box())
      b->Later(seconds, Guard([this, f = std::move(f)]() mutable {
        if (AdSandbox* now = box()) f(*now);
      }));
  }
  template <class F>
  void AfterLoad(F f) {
    if (AdSandbox* b = box()) After(b->loadSeconds, std::move(f));
  }
  // An SDK callback, delivered from the frame loop.
  template <class F>
  void Soon(F f) {
    After(0, [f = std::move(f)](AdSandbox&) mutable { f(); });
  }

 private:
  Ref<AdSandbox> box_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class SandboxInterstitial : public InterstitialAd, SandboxAd {
 public:
  explicit SandboxInterstitial(Ref<AdSandbox> box) : SandboxAd(std::move(box)) {}
  // Fill and Load work alike and both report a failed load; a successful Fill stays silent, while
  // Load announces onReceived.
  void Fill() override { Arrive(false); }
  void Load() override { Arrive(true); }
  void Show() override {
    AdSandbox* b = box();
    if (!b) return;
    if (!ready_) {
      Soon([this] { if (onError) onError(kNotReady); });
      return;
    }
    if (b->AdOnScreen()) {
      // The ad stays loaded for a later show.
      Soon([this] { if (onError) onError(kAlreadyShowing); });
      return;
    }
    ready_ = false;
    // Guarded twice: the outer Guard covers an ad destroyed while its screen is up, the one inside
    // Soon an ad destroyed between the click and the delivery.
    b->ShowScreen(b->interstitialView, "interstitial",
                  Guard([this] { Soon([this] { if (onDismissed) onDismissed(); }); }));
    Soon([this] { if (onPresented) onPresented(); });
  }
  void Release() override { ready_ = false; }

 private:
  void Arrive(bool announce) {
    AfterLoad([this, announce](AdSandbox& b) {
      if (!b.fill) {
        if (onError) onError(kNoFill);
        return;
      }
      ready_ = true;
      if (announce && onReceived) onReceived();
    });
  }
  bool ready_ = false;
};

class SandboxExitAd : public ExitAd, SandboxAd {
 public:
  explicit SandboxExitAd(Ref<AdSandbox> box) : SandboxAd(std::move(box)) {}
  // Neither looks at `fill` nor waits loadSeconds, and Show does not ask whether a load came
  // before it.
  void Load() override {
    Soon([this] { if (onReceived) onReceived(); });
  }
  void Show() override {
    AdSandbox* b = box();
    if (!b) return;
    if (b->AdOnScreen()) {
      Soon([this] { if (onError) onError(kAlreadyShowing); });
      return;
    }
    b->ShowScreen(b->exitView, "exit", Guard([this] { Soon([this] { if (onExit) onExit(); }); }),
                  Guard([this] {
                    Soon([this] {
                      if (onCancelled) onCancelled();
                      if (onDismissed) onDismissed();
                    });
                  }));
    Soon([this] { if (onPresented) onPresented(); });
  }
};

class SandboxRewardedVideo : public RewardedVideoAd, SandboxAd {
 public:
  explicit SandboxRewardedVideo(Ref<AdSandbox> box) : SandboxAd(std::move(box)) {}
  // With `fill` off this repeats by itself, each round taking 2 s plus loadSeconds and reporting
  // kNoFill again, until `fill` is on when a load comes due.
  void Load() override {
    AfterLoad([this](AdSandbox& b) {
      if (!b.fill) {
        if (onError) onError(kNoFill);
        // The network tries again a little later, as real SDKs do.
        After(2.0, [this](AdSandbox&) { Load(); });
        return;
      }
      playable_ = true;
      if (onPlayable) onPlayable();
    });
  }
  void Play() override {
    AdSandbox* b = box();
    if (!b || !playable_) return;
    if (b->AdOnScreen()) {
      // The video stays cached; the ad on screen keeps its own callbacks.
      Soon([this] { if (onError) onError(kAlreadyShowing); });
      return;
    }
    playable_ = false;
    // A video that is closed or skipped goes to the first callback, with `watched` telling which;
    // one that breaks off goes to the second. Either way the next is cached, so with `fill` on the
    // ad is playable again about 1 s plus loadSeconds later.
    b->PlayVideo(true, Guard([this](bool watched) {
      Soon([this, watched] { if (onEnd) onEnd(watched, false); });
      CacheNext();
    }), Guard([this] {
      Soon([this] { if (onError) onError(kVideoFailed); });
      CacheNext();
    }));
    Soon([this] { if (onStart) onStart(); });
  }
  bool playable() const override { return playable_; }

 private:
  // The SDK caches the next video by itself.
  void CacheNext() {
    After(1.0, [this](AdSandbox&) { Load(); });
  }
  bool playable_ = false;
};

// A banner shows along the bottom once its ad has arrived, unless hidden.
class SandboxBanner : public BannerView, SandboxAd {
 public:
  explicit SandboxBanner(Ref<AdSandbox> box) : SandboxAd(std::move(box)) {}
  void LoadAd() override {
    AfterLoad([this](AdSandbox& b) {
      if (!b.fill) return;
      loaded_ = true;
      // A Hide made before the ad arrived still holds here. A Show made too early has only cleared
      // hidden_, and the banner opens now.
      if (!hidden_) b.Open(b.bannerView, true);
    });
  }
  void Show() override {
    hidden_ = false;
    if (AdSandbox* b = box(); b && loaded_) b->Open(b->bannerView, true);
  }
  void Hide() override {
    hidden_ = true;
    if (AdSandbox* b = box()) b->Open(b->bannerView, false);
  }

 private:
  bool loaded_ = false, hidden_ = false;
};

class SandboxUnitInterstitial : public UnitInterstitial, SandboxAd {
 public:
  explicit SandboxUnitInterstitial(Ref<AdSandbox> box) : SandboxAd(std::move(box)) {}
  void LoadAd() override {
    // Takes `fill` as it stands on arrival, so a load that comes due with `fill` off also
    // withdraws an ad loaded earlier. Nothing is reported; the caller polls IsLoaded.
    AfterLoad([this](AdSandbox& b) { loaded_ = b.fill; });
  }
  bool IsLoaded() const override { return loaded_; }
  void Show() override {
    AdSandbox* b = box();
    if (!b || !loaded_ || b->AdOnScreen()) return;
    loaded_ = false;  // one showing per load
    b->ShowScreen(b->interstitialView, "interstitial", [] {});
  }

 private:
  bool loaded_ = false;
};

}  // namespace

void AdSandbox::Bind(Fields& f) {
  interstitialView = f.ObjectAt("interstitialView");
  rewardedView = f.ObjectAt("rewardedView");
  exitView = f.ObjectAt("exitView");
  notificationView = f.ObjectAt("notificationView");
  ratingView = f.ObjectAt("ratingView");
  bannerView = f.ObjectAt("bannerView");
  videoTitle = f.ComponentAt<LocalizedText>("videoTitle");
  countdownLabel = f.ComponentAt<Text>("countdownLabel");
  rewardedSkip = f.ObjectAt("rewardedSkip");
  rewardedClose = f.ObjectAt("rewardedClose");
  rateUrl = f.StringOr("rateUrl", rateUrl);
  loadSeconds = f.FloatOr("loadSeconds", static_cast<float>(loadSeconds));
  videoSeconds = f.FloatOr("videoSeconds", static_cast<float>(videoSeconds));
  notificationAfter = f.FloatOr("notificationAfter", static_cast<float>(notificationAfter));
}

const HandlerTable* AdSandbox::Handlers() const {
  static const HandlerTable t = {
      {"AdClose", [](Component& c, int) {
         auto& box = static_cast<AdSandbox&>(c);
         // `current` is emptied before the callback runs, so that a second press finds nothing to
         // close and a screen opened by the callback keeps its own `current`.
         if (auto cur = std::exchange(box.current, nullptr); cur && cur->close) cur->close();
       }},
      {"AdOther", [](Component& c, int) {
         auto& box = static_cast<AdSandbox&>(c);
         if (auto cur = std::exchange(box.current, nullptr); cur && cur->other) cur->other();
       }},
      {"AdNotificationTap", [](Component& c, int) {
         auto& box = static_cast<AdSandbox&>(c);
         box.Open(box.notificationView, false);
         ++box.notificationShows_;
         if (auto cb = box.notificationCallback_) box.Later(0, [cb] { cb(true, true); });
       }},
  };
  return &t;
}

// Each delivery is a routine: the frame loop sleeps until it is due.
void AdSandbox::Later(double seconds, std::function<void()> f) { StartRoutine(CallLater(seconds, std::move(f))); }

void AdSandbox::Open(ObjectRef& view, bool on) {
  if (Object* o = view.get()) o->SetActive(on);
}

void AdSandbox::ShowScreen(ObjectRef& view, const char* kind, std::function<void()> close,
                           std::function<void()> other) {
  Open(view, true);
  auto cur = std::make_shared<Current>();
  cur->kind = kind;
  // `view` is held by reference and used after ShowScreen has returned, so callers must pass a
  // member of the sandbox, not a local ObjectRef. Both callbacks are set even where the caller
  // gave none; they then only hide the view.
  cur->close = [this, &view, close = std::move(close)] {
    Open(view, false);
    if (close) close();
  };
  cur->other = [this, &view, other = std::move(other)] {
    Open(view, false);
    if (other) other();
  };
  current = cur;
}

void AdSandbox::PlayVideo(bool rewarded, std::function<void(bool)> ended, std::function<void()> failed) {
  if (LocalizedText* t = videoTitle.get()) t->key = rewarded ? "UI.Ad.Rewarded" : "UI.Ad.Video";
  // ShowScreen has to come first, as it makes the `current` that the lines below fill in. Closing
  // counts as watched, skipping as not.
  ShowScreen(rewardedView, "rewarded", [ended] { ended(true); }, [ended] { ended(false); });
  current->rewarded = rewarded;
  current->videoEnds = engine().clock().realTime + videoSeconds;
  current->fail = [this, failed = std::move(failed)] {
    // ShowScreen wraps close and other but not `fail`, so the view is hidden here.
    Open(rewardedView, false);
    failed();
  };
}

// The 0.1 s past the end leaves room for Update to run with the countdown over, when it swaps skip
// for close and sets the final text.
bool AdSandbox::NeedsFrames() const {
  // The countdown of a playing video moves; nothing else here needs frames.
  return current && current->kind == "rewarded" && engine().clock().realTime < current->videoEnds + 0.1;
}

void AdSandbox::Update() {
  const double now = engine().clock().realTime;
  // OnBackKey uses `current` without a check, so the test here is needed.
  if (current && engine().input().keyDown(Key::Back)) OnBackKey();

  if (current && current->kind == "rewarded") {
    const double left = current->videoEnds - now;
    const bool done = left <= 0;
    if (Object* o = rewardedSkip.get()) o->SetActive(!done);
    if (Object* o = rewardedClose.get()) o->SetActive(done);
    const bool rewarded = current->rewarded;
    // Rounded up so that the count ends at 1 and not 0: 4.2 s left shows 5, 0.3 s shows 1, and at
    // 0 the finished text takes over.
    if (Text* t = countdownLabel.get())
      t->SetText(done ? Localization::Format(rewarded ? "UI.Ad.RewardEarned" : "UI.Ad.VideoDone")
                      : Localization::Format(rewarded ? "UI.Ad.RewardIn" : "UI.Ad.VideoEndsIn",
                                             {std::to_string(static_cast<int>(std::ceil(left)))}));
  }
}

void AdSandbox::OnBackKey() {
  // Acted on from the frame loop, so that every component of this frame
  // still sees the ad up and none opens a screen over it for the same key.
  auto cur = current;
  const bool videoPlaying = cur->kind == "rewarded" && engine().clock().realTime < cur->videoEnds;
  if (videoPlaying) return;  // a video cannot be left before it may be closed
  Later(0, [this, cur] {
    // A button may have answered this screen, or another may have replaced it, since the key was
    // pressed; the key then does nothing.
    if (current != cur) return;
    current = nullptr;
    // A video that may be closed, or an interstitial, closes; a prompt is
    // answered "not now".
    if (cur->kind == "rewarded" || cur->kind == "interstitial") {
      if (cur->close) cur->close();
    } else if (cur->other) {
      cur->other();
    }
  });
}

std::string AdSandbox::showing() const {
  if (current) return current->kind;
  if (notificationView && notificationView->activeSelf()) return "notification";
  return "none";
}

// Ends the video at once as watched, whatever time is left, through the same callback as the close
// button; SkipVideo and FailVideo do likewise for their own outcomes. False, with nothing done,
// when no video is up.
bool AdSandbox::FinishVideo() {
  if (!current || current->kind != "rewarded") return false;
  current->videoEnds = engine().clock().realTime;
  auto cur = std::exchange(current, nullptr);
  cur->close();
  return true;
}

bool AdSandbox::SkipVideo() {
  if (!current || current->kind != "rewarded") return false;
  auto cur = std::exchange(current, nullptr);
  cur->other();
  return true;
}

bool AdSandbox::FailVideo() {
  if (!current || current->kind != "rewarded") return false;
  auto cur = std::exchange(current, nullptr);
  cur->fail();
  return true;
}

// A showing and a tap in one step: the callback gets the same (true, true) as from a tap, and the
// second increment disarms the hide timer that ShowNotificationNow has just started.
void AdSandbox::ViewNotification() {
  ShowNotificationNow();
  Open(notificationView, false);
  ++notificationShows_;
  if (auto cb = notificationCallback_) Later(0, [cb] { cb(true, true); });
}

void AdSandbox::ShowNotificationNow() {
  Open(notificationView, true);
  // Numbers this showing for its timer. If showing 1 is followed by another before its time is up,
  // its timer finds 2 and leaves the newer one open.
  const int shown = ++notificationShows_;
  Later(notificationFor, [this, shown] {
    if (shown == notificationShows_) Open(notificationView, false);
  });
}

std::unique_ptr<InterstitialAd> AdSandbox::CreateInterstitial(int) {
  return std::make_unique<SandboxInterstitial>(ref(this));
}
std::unique_ptr<ExitAd> AdSandbox::CreateExitAd(int) { return std::make_unique<SandboxExitAd>(ref(this)); }
std::unique_ptr<RewardedVideoAd> AdSandbox::CreateRewardedVideo(int) {
  return std::make_unique<SandboxRewardedVideo>(ref(this));
}

void AdSandbox::LoadNotification(int) {
  // `fill` is looked at when the notification is due, not when it is asked for.
  Later(notificationAfter, [this] {
    if (fill) ShowNotificationNow();
  });
}

void AdSandbox::SetNotificationCallback(std::function<void(bool, bool)> cb) { notificationCallback_ = std::move(cb); }

void AdSandbox::SetRatingFirstShowHours(int hours) { ratingHours_ = hours; }

void AdSandbox::ShowRatingDialog() {
  if (AdOnScreen()) return;  // asked again at the next launch
  // The prompt shows once the player has had the game for the first-show
  // time; its own small file remembers the first run.
  const auto file = engine().config().dataDir / "rating_prompt.json";
  const std::int64_t nowSec = engine().WallSeconds();
  Files& files = engine().files();
  RatingState read = ReadRatingState(files, file, nowSec);
  nlohmann::json& state = read.values;
  auto save = [&files, file, canSave = read.canSave](const nlohmann::json& s) {
    if (!canSave) return;
    std::string e;
    if (!files.WriteAtomically(file, s.dump(), &e)) log::Warn("{}", e);
  };
  // Without a usable first run the wait starts now, so this call opens no prompt even with
  // ratingHours_ at 0.
  if (!state.contains("firstRun") || !state["firstRun"].is_number_integer()) {
    state["firstRun"] = nowSec;
    save(state);
    return;
  }
  // With ratingHours_ at 24 the prompt waits until 86400 s after firstRun; the LL factor keeps the
  // product from overflowing an int. Once rated, it stays away.
  if (state.value("rated", false) || nowSec - state["firstRun"].get<long long>() < ratingHours_ * 3600LL) return;
  // Each callback carries its own copy of the state, because `read` ends with this function, and
  // is mutable so that it can edit that copy. Putting the rating off restarts the wait from when
  // the prompt opened, not from the answer.
  ShowScreen(ratingView, "rating",
             [this, state, save]() mutable {
               state["rated"] = true;
               save(state);
               if (!rateUrl.empty()) engine().app().OpenUrl(rateUrl);
             },
             [state, save, nowSec]() mutable {
               state["firstRun"] = nowSec;  // ask again after another first-show time
               save(state);
             });
}

bool AdSandbox::bannerShowing() const { return bannerView && bannerView->activeSelf(); }

std::unique_ptr<BannerView> AdSandbox::CreateBanner(const std::string&, BannerSize, BannerPosition) {
  return std::make_unique<SandboxBanner>(ref(this));
}

std::unique_ptr<UnitInterstitial> AdSandbox::CreateUnitInterstitial(const std::string&) {
  return std::make_unique<SandboxUnitInterstitial>(ref(this));
}

void AdSandbox::Initialize(const std::string& gameId) {
  if (gameId.empty()) return;
  Later(loadSeconds, [this] { videoNetworkReady_ = true; });
}

// A screen in `current` counts as not ready, the rating prompt included, which keeps Show from
// replacing it. The placement makes no difference.
bool AdSandbox::IsReady(const std::string&) const { return videoNetworkReady_ && fill && !current; }

void AdSandbox::Show(const std::string& placement, std::function<void(ShowResult)> onResult) {
  if (!IsReady(placement)) {
    Later(0, [onResult] { if (onResult) onResult(ShowResult::Failed); });
    return;
  }
  // A named placement gets the rewarded wording and the default one the plain wording; both count
  // down and can be skipped alike.
  PlayVideo(!placement.empty(),
            [this, onResult](bool watched) {
              Later(0, [onResult, watched] {
                if (onResult) onResult(watched ? ShowResult::Finished : ShowResult::Skipped);
              });
            },
            [this, onResult] { Later(0, [onResult] { if (onResult) onResult(ShowResult::Failed); }); });
}

}  // namespace tessoro::platform
