#include "services/game_center.h"

#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/services/leaderboard.h"
#include "services/service_settings.h"

using namespace tessoro::platform;

namespace Common {

std::string GPGSIds::leaderboard_tessoro_block;
bool GameCenter::loginSuccessful = false;

void GameCenter::Bind(Fields& f) {
  service_ = f.ObjectAt("service");
  if (service_ && !service_->GetComponent<LeaderboardService>()) f.Error("service", "the object carries no leaderboard service");
}

LeaderboardService* GameCenter::Service() {
  Object* o = current_.get();
  return o ? o->GetComponent<LeaderboardService>() : nullptr;
}

void GameCenter::Start() {
  GPGSIds::leaderboard_tessoro_block = services::ServiceSettings::Get().leaderboardId;
  current_ = service_;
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
  s->Authenticate(&GameCenter::ProcessAuthentication);
}

void GameCenter::OnDestroy() {
  // The sign-in belongs to the run that made it.
  if (current_.raw() == service_.raw()) {
    current_.reset();
    loginSuccessful = false;
  }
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
  auto report = [lId, _score] {
    if (LeaderboardService* svc = Service())
      svc->ReportScore(static_cast<int64_t>(_score), lId, [](bool ok) {
        log::Debug("{}", ok ? "Reported score successfully" : "Failed to report score");
      });
  };
  if (loginSuccessful) {
    report();
    return;
  }
  s->Authenticate([report](bool ok) {
    if (!ok) return;  // the score is dropped
    loginSuccessful = true;
    report();
  });
}

}  // namespace Common
