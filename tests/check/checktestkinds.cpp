#include "checktestkinds.h"

namespace vq::test {

TTestLine::TTestLine() : FChildren(std::make_unique<TCheckItemList>()) { RegisterSubList(FChildren.get()); }

TTestLine::~TTestLine() {
  if (OnDestroy) OnDestroy(this);
}

void TTestLine::SessionLoaded(TOrderSessions* root) {
  if (OnSessionLoaded) OnSessionLoaded(this);
  Linked = LinkUNI != 0 && root ? root->FindByUNI(LinkUNI) : nullptr;
  FChildren->SessionLoaded(root);
}

TTestLine* AddLine(TOrderSession* session, int32_t uni) {
  auto* line = new TTestLine;
  line->SetSession(session);
  line->SetUNI(uni);
  session->GetLines()->Add(line);
  return line;
}

void RegisterTestKinds() {
  RegisterCheckClass(TTestLine::StaticClass());
  RegisterCheckClass(TTestOtherLine::StaticClass());
  RegisterClass(TTestAlienLine::StaticClass());
}

VQ_BEGIN_CLASS(TTestLine)
VQ_PROP(Seat, &TTestLine::Seat, &TTestLine::Seat);
VQ_PROP(LinkUNI, &TTestLine::LinkUNI, &TTestLine::LinkUNI);
VQ_PROP(Children, &TTestLine::GetChildren, nullptr);
VQ_PROP(CreationDateTime, &TTestLine::CreationDateTime, &TTestLine::CreationDateTime);
VQ_PROP(BigCount, &TTestLine::BigCount, &TTestLine::BigCount);
VQ_END_CLASS

VQ_BEGIN_CLASS(TTestOtherLine)
VQ_END_CLASS

VQ_BEGIN_CLASS(TTestAlienLine)
VQ_END_CLASS

}  // namespace vq::test
