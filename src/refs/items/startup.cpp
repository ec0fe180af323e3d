#include "refs/startup.h"

#include "core/componentio.h"
#include "refs/netreader.h"
#include "refs/refcollection.h"
#include "refs/transactions.h"
#include "refs/varobjects.h"

namespace vq {

void InitReferenceModel() {
  InitObjectStreams();
  // Action lists arrive in remote calls: the object stream makes their items by class name.
  RegisterClasses({TActionItem::StaticClass(), TActionCollection::StaticClass()});
  // Component streams that are neither binary nor text forms are object streams.
  NetStreamComponentReaderHook.Set(
      [](TComponent* component, TStream& stream) { ReadObjectFromNetStream(*component, nullptr, stream); });
}

}  // namespace vq
