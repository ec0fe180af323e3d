#include "check/unigen.h"

#include <algorithm>
#include <array>

#include "check/ordersessions.h"
#include "core/data/sortcollection.h"

namespace vq {

namespace {

constexpr int32_t kPoolSize = 100;

std::string CommonKey(int32_t orderIdent) { return std::to_string(orderIdent); }
std::string ClassKey(TClass cls, int32_t orderIdent) { return "class" + cls->ClassName() + std::to_string(orderIdent); }

}  // namespace

VQ_BEGIN_CLASS(TIntValuesListWrapper)
VQ_IMPLEMENTS(IIntValuesListHolder);
VQ_END_CLASS

TIntValuesListWrapper::TIntValuesListWrapper() : FList(std::make_unique<TIntValuesList>(1)) {}

TIntValuesListWrapper::~TIntValuesListWrapper() = default;

TUNIGenerator::TUNIGenerator(TOrderSessions* sessions) : FSessions(sessions) {}

TUNIGenerator::~TUNIGenerator() = default;

IPtr<IIntValuesListHolder> TUNIGenerator::GetPoolHolder(TClass itemClass, int32_t orderIdent) {
  auto& pool = FPools[itemClass ? ClassKey(itemClass, orderIdent) : CommonKey(orderIdent)];
  if (!pool) pool = IPtr<IIntValuesListHolder>(new TIntValuesListWrapper);
  return pool;
}

void TUNIGenerator::FillPool(int32_t orderIdent) {
  TIntValuesList& pool = GetPool(nullptr, orderIdent);
  if (pool.GetCount() != 0) return;
  int32_t least = 0;
  ForEachCheckItem(
      FSessions, [&](TCheckItemList*, TCheckItem* item) { least = std::min(least, item->GetUNI()); }, true);
  for (int32_t i = 1; i <= kPoolSize; ++i) {
    const std::array<int32_t, 1> v{least - i};
    pool.AddValues(v);
  }
}

int32_t TUNIGenerator::NewUNI(TClass itemClass, int32_t orderIdent) {
  TIntValuesList* pool = nullptr;
  if (FPerClass && itemClass) {
    pool = &GetPool(itemClass, orderIdent);
    if (pool->GetCount() == 0) pool = nullptr;
  }
  if (!pool) {
    FillPool(orderIdent);
    pool = &GetPool(nullptr, orderIdent);
  }
  const std::array<int32_t, 1> least{pool->GetValue(0, 0)};
  pool->Remove(least);
  return least[0];
}

void TUNIGenerator::GetPoolString(std::string& text) { text = GetPool(nullptr, 0).SaveToString(); }

void TUNIGenerator::ReleaseUNI(TClass itemClass, int32_t orderIdent, int32_t uni) {
  if (!FPerClass || uni == 0 || !itemClass) return;
  const std::array<int32_t, 1> v{uni};
  GetPool(itemClass, orderIdent).AddValues(v);
}

void TUNIGenerator::SetPerClass(bool value) {
  if (value == FPerClass) return;
  FPerClass = value;
  if (value) return;
  std::erase_if(FPools, [](const auto& entry) { return entry.first.starts_with("class"); });
}

std::unique_ptr<IUNIGenerator> CreateUNIGenerator(TOrderSessions* sessions) {
  return std::make_unique<TUNIGenerator>(sessions);
}

}  // namespace vq
