#include "check/ordersessions.h"

#include "check/unigen.h"

namespace vq {

TOrderSession::TOrderSession() = default;

void TOrderSession::SessionLoaded(TOrderSessions* root) { FSessions = root; }

TOrderSessions::TOrderSessions() = default;

TOrderSessions::~TOrderSessions() {
  // Items release their numbers while the list clears; the generator must outlive them.
  Clear();
}

IUNIGenerator& TOrderSessions::GetUNIGenerator() {
  if (!FUNIGenerator) FUNIGenerator = CreateUNIGenerator(this);
  return *FUNIGenerator;
}

void TOrderSessions::DropUNIGenerator() { FUNIGenerator.reset(); }

VQ_BEGIN_CLASS(TOrderSession)
VQ_PROP(OrderIdent, &TOrderSession::OrderIdent, &TOrderSession::OrderIdent);
VQ_END_CLASS

VQ_BEGIN_CLASS(TOrderSessions)
VQ_PROP(OrderIdent, &TOrderSessions::OrderIdent, &TOrderSessions::OrderIdent);
VQ_END_CLASS

}  // namespace vq
