#include "refedit/refedittypes.h"

#include "refs/leafcollections.h"
#include "refs/refregistry.h"
#include "rtl/format.h"

namespace vq {

VQ_BEGIN_CLASS(TInternalClassifier)
VQ_END_CLASS

TInternalClassifier::TInternalClassifier() : TClassifier(TClassifierItem::StaticClass(), 16, 16) {
  // Its leaves hang flat under the root through their helpers, not through a parent property.
  LeafChildMode = 0;
  FlatTree = true;
}

TInternalClassifier::~TInternalClassifier() { helpers_.clear(); }

TInternalClassifier* TInternalClassifier::CreateInternalClassifier(const std::string& name) {
  auto* classifier = new TInternalClassifier;
  classifier->SetSynchronizer(nullptr);
  classifier->SetRemoteSource(false);
  if (TAllReferences* registry = AllReferences()) {
    int n = 0;
    std::string unique = Format("%s-%d", {TVarRec(name), TVarRec(n)});
    while (registry->IndexOf(unique) >= 0) unique = Format("%s-%d", {TVarRec(name), TVarRec(++n)});
    classifier->SetName(unique);
    classifier->LoadFromProvider(true);
  } else {
    classifier->MarkLoaded();
  }
  classifier->FindRoot();
  // The owner's reference keeps it alive past the registry's stop.
  classifier->_AddRef();
  classifier->refs_ = 1;
  return classifier;
}

void TInternalClassifier::AddLeafCollection(TReferentCollection* collection) {
  helpers_.push_back(std::make_unique<TFlatTreeClassifierHelper>(collection, this));
  GetLeafCollections().AddCollection(collection);
}

void TInternalClassifier::Release() {
  if (--refs_ > 0) return;
  Free();
}

void TInternalClassifier::LoadFromServer(bool reloadAll, const std::string& reason) { FindRoot(); }

}  // namespace vq
