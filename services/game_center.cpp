/*
 * Signs the player in to the leaderboard service at start-up and posts scores to it. Start
 * configures the service and asks for a sign-in, whose result is kept in loginSuccessful. A post
 * made while that flag is false asks for a sign-in of its own first.
 */
#include "services/game_center.h"

#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/services/leaderboard.h"
#include "services/service_settings.h"

using namespace tessoro::platform;

namespace Common {


void GameCenter::Bind(Fields& f) {
  service_ = f.ObjectAt("service");
  if (service_ && !service_->GetComponent<LeaderboardService>()) f.Error("service", "the object carries no leaderboard service");
}

// Looked up afresh on each call, so a service object that has gone gives null instead of a stale
// pointer.
LeaderboardService* GameCenter::Service() const {
  Object* o = service_.get();
  return o ? o->GetComponent<LeaderboardService>() : nullptr;
}

void GameCenter::Start() {
  // Copied before the service check, so the ID is there even without a service; the settings must
  // be loaded by now.
  leaderboard_tessoro_block = services::ServiceSettings::Of(engine()).leaderboardId;
  LeaderboardService* s = Service();
  if (!s) return;
  LeaderboardClientConfig config;
  config.savedGames = true;
  config.requestEmail = true;
  config.requestServerAuthCode = true;
  config.forceRefresh = false;
  config.requestIdToken = true;
  s->Initialize(config);
  s->SetDebugLog(false);
  s->Activate();
  auto self = ref(this);
  // The answer may come after this component is gone, so the callback holds a ref and not this.
  s->Authenticate([self](bool success) {
    if (GameCenter* g = self.get()) g->ProcessAuthentication(success);
  });
}

void GameCenter::ProcessAuthentication(bool success) {
  if (success) {
    log::Debug("Authenticated, checking achievements");
    loginSuccessful = true;
  } else {
    log::Debug("Failed to authenticate");
  }
}

void GameCenter::ShowLeaderBoard() {
  if (LeaderboardService* s = Service()) s->ShowLeaderboardUI();
}

void GameCenter::PostScoreToLeaderBoard(const std::string& lId, int32_t _score) {
  LeaderboardService* s = Service();
  if (!s || lId.empty()) return;
  auto self = ref(this);
  // Keeps its own copies of the ID and score, since it may run after this call has returned.
  auto report = [self, lId, _score] {
    GameCenter* g = self.get();
    if (LeaderboardService* svc = g ? g->Service() : nullptr)
      svc->ReportScore(static_cast<int64_t>(_score), lId, [](bool ok) {
        log::Debug("{}", ok ? "Reported score successfully" : "Failed to report score");
      });
  };
  if (loginSuccessful) {
    report();
    return;
  }
  // A successful late sign-in is remembered, so the next score is reported at once.
  s->Authenticate([self, report](bool ok) {
    GameCenter* g = self.get();
    if (!ok || !g) return;  // the score is dropped
    g->loginSuccessful = true;
    report();
  });
}

}  // namespace Common
