#include "refload/collversions.h"

#include "refs/items/refcollection.h"
#include "refs/streams/netwriter.h"

namespace vq {

TCollVersions::TCollVersions() { SetItemClass(TCollVersionItem::StaticClass()); }

TCollVersionItem* TCollVersions::Add(TReferentCollection* collection) {
  auto* item = static_cast<TCollVersionItem*>(CreateItem(GetCount()));
  item->FRefName = collection->GetNameText();
  item->FVersion = collection->GetVersionValue();
  return item;
}

std::string TCollVersions::AsNetString() { return ObjectToNetString(this); }

VQ_BEGIN_CLASS(TCollVersionItem)
VQ_PROP(RefName, &Self::FRefName, &Self::FRefName);
VQ_PROP(Version, &Self::FVersion, &Self::FVersion);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCollVersions)
VQ_END_CLASS

}  // namespace vq
