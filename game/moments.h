// The game's moments put into words: a banner across the board (the game's
// end), a short note near the bottom (a refused tool, a link that cannot be
// opened) and the points of each merge rising from its cell. A moment that
// announces something (the game-over offer, the store) stands alone for
// `leadSeconds` before that comes. Everything runs on game time, so a paused
// or headless game sees it frame for frame.
#pragma once

#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace tessoro::platform {
class Template;
class Text;
}  // namespace tessoro::platform

class Moments : public tessoro::platform::Component {
 public:
  static tessoro::platform::Ref<Moments> instance;

  tessoro::platform::ObjectRef banner;
  tessoro::platform::Ref<tessoro::platform::Text> bannerText;
  tessoro::platform::ObjectRef note;
  tessoro::platform::Ref<tessoro::platform::Text> noteText;
  std::shared_ptr<const tessoro::platform::Template> pointsPrefab;
  // How long a moment is seen alone before what it announces; the banner
  // goes when the game's end it announces comes.
  static constexpr double kLeadSeconds = 1.0;
  double leadSeconds = kLeadSeconds;
  double noteSeconds = 1.8;

  // The lead of the live layer; a scene without one keeps the same timing.
  static double LeadSeconds();

  void Bind(tessoro::platform::Fields& f) override;
  void Awake() override;
  void OnDestroy() override;

  void Banner(const std::string& text);
  void Note(const std::string& text);
  // "+N" rising from a world point (a merge's cell).
  void Points(tessoro::platform::Vec3 world, int points);
  // Clears whatever is showing (a new game, the home screen).
  void Clear();

 private:
  tessoro::platform::Routine HideAfter(tessoro::platform::ObjectRef what, double seconds);
  // Shows `what` with `text` on its label for `seconds`, replacing a showing still under way.
  void Show(const tessoro::platform::ObjectRef& what, const tessoro::platform::Ref<tessoro::platform::Text>& label,
            tessoro::platform::RoutineId& hide, double seconds, const std::string& text);
  tessoro::platform::RoutineId bannerRoutine_ = 0, noteRoutine_ = 0;
};
