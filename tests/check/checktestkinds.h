// Small check kinds for the tests: a line with a published child list (as a
// dish has its modifiers) and a session with a published list of lines.
#pragma once

#include <functional>
#include <memory>

#include "check/checkitem.h"
#include "check/ordersessions.h"
#include "rtl/datetime.h"

namespace vq::test {

class TTestLine : public TCheckItem {
  VQ_OBJECT(TTestLine, TCheckItem)

 public:
  TTestLine();
  ~TTestLine() override;
  TCheckItemList* GetChildren() const { return FChildren.get(); }
  void SessionLoaded(TOrderSessions* root) override;

  int32_t Seat = 0;
  // A link stored as a UNI, resolved when the check is bound.
  int32_t LinkUNI = 0;
  TCheckItem* Linked = nullptr;
  TDateTime CreationDateTime;
  int64_t BigCount = 0;
  // Called from SessionLoaded and from the destructor when set.
  static inline std::function<void(TTestLine*)> OnSessionLoaded;
  static inline std::function<void(TTestLine*)> OnDestroy;

 private:
  std::unique_ptr<TCheckItemList> FChildren;
};

// Another kind, to tell classes apart in the lookups.
class TTestOtherLine : public TCheckItem {
  VQ_OBJECT(TTestOtherLine, TCheckItem)
};

// A check item class the stream may not create: registered with the class
// registry, but not as a check class.
class TTestAlienLine : public TCheckItem {
  VQ_OBJECT(TTestAlienLine, TCheckItem)
};

// Gives a new line the session and adds it to the session's lines.
TTestLine* AddLine(TOrderSession* session, int32_t uni = 0);

// Registers the test kinds (idempotent).
void RegisterTestKinds();

}  // namespace vq::test
