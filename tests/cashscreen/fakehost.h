// A screen host without a window for the component tests: counts
// invalidations, keeps the active control and queues posted messages.
#pragma once

#include <vector>

#include "cashscreen/bcomps.h"

namespace vq::test {

class TFakeScreenHost : public TScreenHost {
 public:
  void InvalidateRect(const TScreenRect& r) override { Invalidated.push_back(r); }
  TVisualComponent* ActiveControl() const override { return Active; }
  bool SetActiveControl(TVisualComponent* control) override {
    if (Active) Active->DoExit();
    Active = control;
    if (Active) Active->DoEnter();
    return true;
  }
  void PostMessage(TVisualComponent* target, const TScreenMessage& message) override {
    Posted.push_back({target, message});
  }
  void StartTimer(TVisualComponent*, int, int) override {}
  void StopTimer(TVisualComponent*, int) override {}
  void Forget(TVisualComponent* component) override {
    if (Active == component) Active = nullptr;
  }
  TScreenCanvas& MeasureCanvas() override { return Canvas; }

  std::vector<TScreenRect> Invalidated;
  TVisualComponent* Active = nullptr;
  std::vector<std::pair<TVisualComponent*, TScreenMessage>> Posted;
  TRecordingCanvas Canvas;
};

}  // namespace vq::test
