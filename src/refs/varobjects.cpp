#include "refs/varobjects.h"

#include "refs/netreader.h"
#include "refs/netwriter.h"
#include "rtl/classes.h"

namespace vq {

void WriteVarArrayObject(std::string& out, TObject* obj) { out += ObjectToNetString(obj); }

std::unique_ptr<TObject> ReadVarArrayObject(TNetByteReader& in, TClass expected) {
  size_t consumed = 0;
  std::unique_ptr<TObject> obj = CreateObjectFromNetBytes(expected, in.Current(), in.Remaining(), consumed);
  in.Skip(consumed, "object element");
  return obj;
}

}  // namespace vq
