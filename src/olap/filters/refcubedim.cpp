#include "olap/filters/refcubedim.h"

#include "core/values/longset.h"
#include "domain/meta/reftables.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

void tdVQ7CubeDim::Assign(TPersistent* source) {
  tdCubeDim::Assign(source);
  if (auto* from = ObjectAs<tdVQ7CubeDim>(source)) PutCollectionName(from->FCollectionName);
}

void tdVQ7CubeDim::PutCollectionName(const std::string& value) {
  if (value == FCollectionName) return;
  FCollectionName = value;
  collection_ = nullptr;
  lastItem_ = nullptr;
}

TClass tdVQ7CubeDim::GetAttrClass() { return tdVQ7DimAttr::StaticClass(); }

TReferentCollection* tdVQ7CubeDim::Collection() {
  if (collection_ == nullptr && !Trim(FCollectionName).empty())
    collection_ = FindCollectionByName(Trim(FCollectionName), false, false);
  return collection_;
}

TObject* tdVQ7CubeDim::GetLinkObject(int32_t ident) {
  if (lastItem_ != nullptr && lastItem_->GetIdent() == ident) return lastItem_;
  TReferentCollection* collection = Collection();
  if (collection == nullptr) return nullptr;
  // Mode 2: a missing item answers null instead of raising.
  TReferentItem* item = FindItemOrFail(collection, ident, false, 2);
  if (item != nullptr) lastItem_ = item;
  return item;
}

TClass tdVQ7CubeDim::GetLinkClass() {
  TReferentCollection* collection = Collection();
  return collection ? collection->GetItemClass() : nullptr;
}

const std::string& tdVQ7DimAttr::LinkTarget() {
  if (!linkTargetKnown_) {
    linkTargetKnown_ = true;
    IPtr<IVQ7CubeDim> dim;
    if (Link && Supports(Link.Get(), dim)) linkTarget_ = TRefLinks::GetLinkedTableName(dim->GetCollectionName(), Name);
  }
  return linkTarget_;
}

TClass tdVQ7DimAttr::GetLinkClass() {
  if (!LinkTarget().empty()) {
    TReferentCollection* target = FindCollectionByName(LinkTarget(), false, false);
    return target ? target->GetItemClass() : nullptr;
  }
  TClass owner = Link ? Link->GetLinkClass() : nullptr;
  const TPropInfo* prop = owner ? owner->FindProperty(Name) : nullptr;
  if (prop == nullptr || prop->Kind != tkClass || prop->PropType == nullptr) return nullptr;
  TClass cls = prop->PropType->ClassType;
  return cls != nullptr && cls->InheritsFrom(TLongSet::StaticClass()) ? nullptr : cls;
}

TObject* tdVQ7DimAttr::GetLinkObject(int32_t ident) {
  if (LinkTarget().empty()) return nullptr;
  try {
    return FindItemOrFailByName(LinkTarget(), ident, false, 2);
  } catch (const Exception&) {
    return nullptr;
  }
}

VQ_BEGIN_CLASS(tdVQ7CubeDim)
VQ_IMPLEMENTS(IVQ7CubeDim);
VQ_PROP(CollectionName, &Self::FCollectionName, &Self::PutCollectionName);
VQ_END_CLASS

VQ_BEGIN_CLASS(tdVQ7DimAttr)
VQ_END_CLASS

namespace {

// Stored cube structures name the dimension class.
const bool kRefCubeDimRegistered = [] {
  RegisterClasses({tdVQ7CubeDim::StaticClass()});
  return true;
}();

}  // namespace

}  // namespace vq
