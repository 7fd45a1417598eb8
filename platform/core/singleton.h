// The persistent singleton base of the game's managers. The first live
// instance of a class registers itself, survives scene loads and runs its
// set-up hook; a second instance destroys its own object at once. The
// accessor never creates an instance.
#pragma once

#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace tessoro::platform {

template <class T>
class PersistentSingleton : public Component {
 public:
  static T* Instance() { return instance_.get(); }
  static bool HasInstance() { return instance_.get() != nullptr; }

  void Awake() override {
    if (instance_ && instance_.get() != this) {
      scene().Destroy(&object());
      return;
    }
    instance_ = Ref<T>(object().weak_from_this(), static_cast<T*>(this));
    GameSetup();
  }
  void OnDestroy() override {
    if (instance_.raw() == this) {
      OnSave();
      instance_.reset();
    }
  }
  void OnApplicationQuit() override { OnSave(); }
  void OnApplicationPause(bool paused) override {
    if (paused) OnSave();
  }

 protected:
  // The framework's set-up: survive scene loads. Managers add their own.
  virtual void GameSetup() { MarkPersistent(); }
  virtual void OnSave() {}
  void MarkPersistent() {
    // Only a top-level object can move between scenes.
    if (object().parent() != &scene().root()) object().SetParent(nullptr);
    object().SetDontDestroyOnLoad();
  }

 private:
  static inline Ref<T> instance_;
};

}  // namespace tessoro::platform
