/*
 * Ends the short-lived effects of the board and sets their draw order. The handler tables let an
 * event reach a callback by name, and that callback destroys the component's whole object. Colour
 * changes run as tweens of the scene, while the draw order is shifted once, on waking.
 */
#include "game/combine_anim.h"

#include <utility>
#include <vector>

#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/core/tween.h"
#include "platform/render/sprite_renderer.h"

using namespace tessoro::platform;

void CombineAnim::AnimOverCallback() {
  isPlaying = false;
  scene().Destroy(&object());
}

void CombineAnim::ChangeColor(Color destColor, float time) {
  auto* sr = object().GetComponent<SpriteRenderer>();
  if (!sr) return;
  // The tween calls back on later frames, so it carries a Ref, not this, and does nothing once the
  // component is gone.
  auto self = ref(this);
  scene().tweens().ValueColor(&object(), sr->color, destColor, time).OnUpdateColor([self](Color c) {
    if (CombineAnim* a = self.get())
      if (auto* r = a->object().GetComponent<SpriteRenderer>()) r->color = c;
  });
}

const HandlerTable* CombineAnim::Handlers() const {
  static const HandlerTable t = {
      {"AnimOverCallback", [](Component& c, int) { static_cast<CombineAnim&>(c).AnimOverCallback(); }}};
  return &t;
}

void ExplodeAnim::ExplodeAnimCompleteCallback() {
  // Emptied before the call, so a repeated event cannot run it twice.
  if (auto done = std::exchange(onComplete, nullptr)) done();
  scene().Destroy(&object());
}

const HandlerTable* ExplodeAnim::Handlers() const {
  static const HandlerTable t = {{"ExplodeAnimCompleteCallback", [](Component& c, int) {
                                    static_cast<ExplodeAnim&>(c).ExplodeAnimCompleteCallback();
                                  }}};
  return &t;
}

void SortingGroup::Bind(Fields& f) { order = f.IntOr("order", order); }

void SortingGroup::Awake() {
  std::vector<SpriteRenderer*> renderers;
  object().GetComponentsInChildren(renderers, true);
  // Added, not assigned, so sprites keep their order among themselves: 0 and 2 under order 10
  // become 10 and 12.
  for (auto* r : renderers) r->order += order;
}
