#include "checktestkinds.h"

namespace vq::test {

TTestLine::TTestLine() : FChildren(std::make_unique<TCheckItemList>()) { RegisterSubList(FChildren.get()); }

TTestLine::~TTestLine() {
  if (OnDestroy) OnDestroy(this);
}

void TTestLine::SessionLoaded(TOrderSessions* root) {
  if (OnSessionLoaded) OnSessionLoaded(this);
  FChildren->SessionLoaded(root);
}

TTestSession::TTestSession() : FLines(std::make_unique<TCheckItemList>()) { RegisterSubList(FLines.get()); }

TTestLine* TTestSession::AddLine(int32_t uni) {
  auto* line = new TTestLine;
  line->SetSession(this);
  line->SetUNI(uni);
  FLines->AddItem(line);
  return line;
}

void RegisterTestKinds() {
  RegisterCheckClass(TTestLine::StaticClass());
  RegisterCheckClass(TTestOtherLine::StaticClass());
  RegisterCheckClass(TTestSession::StaticClass());
  RegisterClass(TTestAlienLine::StaticClass());
}

VQ_BEGIN_CLASS(TTestLine)
VQ_PROP(Seat, &TTestLine::Seat, &TTestLine::Seat);
VQ_PROP(Children, &TTestLine::GetChildren, nullptr);
VQ_PROP(CreationDateTime, &TTestLine::CreationDateTime, &TTestLine::CreationDateTime);
VQ_PROP(BigCount, &TTestLine::BigCount, &TTestLine::BigCount);
VQ_END_CLASS

VQ_BEGIN_CLASS(TTestOtherLine)
VQ_END_CLASS

VQ_BEGIN_CLASS(TTestAlienLine)
VQ_END_CLASS

VQ_BEGIN_CLASS(TTestSession)
VQ_PROP(Lines, &TTestSession::GetLines, nullptr);
VQ_END_CLASS

}  // namespace vq::test
