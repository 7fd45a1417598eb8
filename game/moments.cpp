/*
 * Shows short-lived texts over the game. Banner and Note both go through Show, which fills a
 * label, pops its object up and starts a routine to hide it; each keeps its own routine id, so the
 * two can be up together. Points instead creates one popup per call, which rises, fades and is
 * destroyed by its tween. Clear ends the banner and the note but leaves rising points to finish.
 */
#include "game/moments.h"

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/core/tween.h"
#include "platform/render/camera.h"
#include "platform/ui/text.h"

using namespace tessoro::platform;

Ref<Moments> Moments::instance;

void Moments::Bind(Fields& f) {
  banner = f.ObjectAt("banner");
  bannerText = f.ComponentAt<Text>("bannerText");
  note = f.ObjectAt("note");
  noteText = f.ComponentAt<Text>("noteText");
  pointsPrefab = f.TemplateAt("pointsPrefab");
  leadSeconds = f.FloatOr("leadSeconds", static_cast<float>(leadSeconds));
  // The range test is negated as a whole so that NaN, which fails every comparison, is reported
  // too.
  if (!(leadSeconds >= 0 && leadSeconds <= 10)) f.Error("leadSeconds", "expected 0 … 10 seconds");
  noteSeconds = f.FloatOr("noteSeconds", static_cast<float>(noteSeconds));
}

void Moments::Awake() {
  if (!instance) instance = ref(this);
}

void Moments::OnDestroy() {
  // Only the live layer clears the instance; destroying a second one leaves the first in place.
  if (instance.raw() == this) instance.reset();
}

Routine Moments::HideAfter(ObjectRef what, double seconds) {
  co_await WaitSeconds{seconds};
  if (Object* o = what.get()) o->SetActive(false);
}

namespace {
// A short pop: from a little smaller to full size, so the eye catches it.
void Pop(Scene& scene, Object& o) {
  o.SetLocalScale({0.7f, 0.7f, 1});
  scene.tweens().Scale(o, {1, 1, 1}, 0.25).SetEase(Ease::OutBack);
}
}  // namespace

double Moments::LeadSeconds() {
  const Moments* m = instance.get();
  return m ? m->leadSeconds : kLeadSeconds;
}

void Moments::Banner(const std::string& text) { Show(banner, bannerText, bannerRoutine_, leadSeconds, text); }

void Moments::Note(const std::string& text) { Show(note, noteText, noteRoutine_, noteSeconds, text); }

void Moments::Show(const ObjectRef& what, const Ref<Text>& label, RoutineId& hide, double seconds,
                   const std::string& text) {
  Object* o = what.get();
  if (!o) return;
  if (Text* t = label.get()) t->SetText(text);
  o->SetActive(true);
  Pop(scene(), *o);
  // The earlier timer has to stop or it would hide the new text: a note repeated 1 second into its
  // 1.8 would vanish 0.8 seconds later.
  if (hide) StopRoutine(hide);
  hide = StartRoutine(HideAfter(what, seconds));
}

void Moments::Points(Vec3 world, int points) {
  Camera* cam = engine().mainCamera();
  if (!pointsPrefab || !cam || !object().isUI()) return;
  Object* p = engine().Instantiate(*pointsPrefab, &object());
  if (!p || !p->isUI()) return;
  if (Object* label = p->Find("Text"))
    if (Text* t = label->GetComponent<Text>()) t->SetText(fmt::format("+{}", points));
  // From the cell's place on the screen into this layer's own coordinates,
  // measured from its bottom-left corner (the popup's anchor).
  const Vec2 screen = cam->WorldToScreen().Apply({world.x, world.y});
  const Vec2 local = object().WorldMatrix().Inverse().Apply(screen);
  const Rect area = object().LocalRect();
  // Moves the origin to the layer's corner: if the area starts at (-400, -300), the local point
  // (0, 0) becomes (400, 300).
  const Vec2 start{local.x - area.x, local.y - area.y};
  p->rect().anchoredPosition = start;
  ObjectRef self = p->ref();
  scene().tweens().Value(p, 0, 1, 0.8).SetEase(Ease::OutQuad).OnUpdate([self, start](float k) {
    Object* o = self.get();
    if (!o) return;
    // k is already eased, so the fade follows the height and not the time: at k = 0.8 the popup is
    // 56 units up and half transparent.
    o->rect().anchoredPosition = {start.x, start.y + 70 * k};
    if (Object* label = o->Find("Text"))
      if (Text* t = label->GetComponent<Text>()) t->color.a = k < 0.6f ? 1 : 1 - (k - 0.6f) / 0.4f;
  }).OnComplete([this, self] {
    if (Object* o = self.get()) scene().Destroy(o);
  });
}

void Moments::Clear() {
  for (ObjectRef* r : {&banner, &note})
    if (Object* o = r->get()) o->SetActive(false);
  if (bannerRoutine_) StopRoutine(bannerRoutine_);
  if (noteRoutine_) StopRoutine(noteRoutine_);
  bannerRoutine_ = noteRoutine_ = 0;
}
