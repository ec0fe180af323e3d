#include "refs/items/startup.h"

#include "core/data/componentio.h"
#include "core/system/errors.h"
#include "refs/items/refcollection.h"
#include "refs/streams/netreader.h"
#include "refs/streams/varobjects.h"
#include "refs/sync/transactions.h"

namespace vq {

void InitReferenceModel() {
  InitObjectStreams();
  // Action lists arrive in remote calls: the object stream makes their items by class name.
  RegisterClasses({TActionItem::StaticClass(), TActionCollection::StaticClass()});
  // Component streams that are neither binary nor text forms are object streams.
  RegisterExceptErrors({404, 424});
  // Quiet unless a program's error list asks for them.
  for (int32_t code : kQuietTraceCodes) IgnoreErrors({code});
  NetStreamComponentReaderHook.Set(
      [](TComponent* component, TStream& stream) { ReadObjectFromNetStream(*component, nullptr, stream); });
}

}  // namespace vq
