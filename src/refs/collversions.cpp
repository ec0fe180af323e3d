#include "refs/collversions.h"

#include "refs/netreader.h"
#include "refs/netwriter.h"

namespace vq {

TCollVersions::TCollVersions() : FItems(new TCollection(TCollVersionItem::StaticClass())) {}

TCollVersions::~TCollVersions() { delete FItems; }

void TCollVersions::Add(const std::string& refName, uint32_t version) {
  auto* item = static_cast<TCollVersionItem*>(FItems->Add());
  item->FRefName = refName;
  item->FVersion = version;
}

std::string TCollVersions::ToNetString() { return ObjectToNetString(this); }

bool TCollVersions::FromNetString(const std::string& bytes) {
  FItems->Clear();
  return NetStringToObject(*this, bytes);
}

VQ_BEGIN_CLASS(TCollVersionItem)
  VQ_PROP(RefName, &Self::FRefName, &Self::FRefName);
  VQ_PROP(Version, &Self::FVersion, &Self::FVersion);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCollVersions)
  VQ_PROP(Items, &Self::FItems, nullptr);
VQ_END_CLASS

}  // namespace vq
