#include "core/system/rpcresults.h"

#include "rtl/object.h"

namespace vq {

TRPCResults& TRPCResults::operator=(TRPCResults&& other) noexcept {
  if (this != &other) {
    Reset(std::move(other.values_));
    other.values_.clear();
  }
  return *this;
}

void TRPCResults::Clear() noexcept {
  for (auto& v : values_)
    if (v.VType == vtObject) delete v.VObject();
  values_.clear();
}

void TRPCResults::Reset(TArrayOfConst values) noexcept {
  Clear();
  values_ = std::move(values);
}

}  // namespace vq
