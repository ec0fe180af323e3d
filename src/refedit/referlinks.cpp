#include "refedit/referlinks.h"

#include <algorithm>

#include "core/localize.h"
#include "domain/parameters.h"
#include "domain/paramexceptions.h"
#include "refs/refcollection.h"
#include "refs/referent.h"
#include "refs/refregistry.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq {

namespace {

std::vector<TReferLinksCollectorClass>& Collectors() {
  static std::vector<TReferLinksCollectorClass> list;
  return list;
}

bool ExistingItem(TReferentItem* item, void*) { return item != nullptr && item->GetIdent() != 0; }

// A reference parameter (or an exception of one) naming the target.
bool NamesTarget(TParameterType type, int32_t refType, int32_t value, TReferentItem* target) {
  return type == ptRef && refType == target->GetCollection()->RefNo && value == target->GetIdent();
}

void CollectParameters(TReferentItem* target, TStrings& list) {
  if (TReferentCollection* params = CollectionByRefNo(kParametersRefNo))
    for (int i = 0; i < params->GetCount(); ++i)
      if (auto* p = dynamic_cast<TParameter*>(params->Item(i)))
        if (NamesTarget(p->FParType, p->FRefType, p->GetShortValue(), target)) list.AddObject({}, p);
  if (TReferentCollection* exceptions = CollectionByRefNo(kParameterExceptionsRefNo))
    for (int i = 0; i < exceptions->GetCount(); ++i)
      if (auto* e = dynamic_cast<TParameterException*>(exceptions->Item(i)))
        if (NamesTarget(e->GetParType(), e->GetRefType(), e->FShortValue, target)) list.AddObject({}, e);
}

}  // namespace

void RegisterReferLinksCollector(TReferLinksCollectorClass collector) {
  auto& list = Collectors();
  if (collector && std::find(list.begin(), list.end(), collector) == list.end()) list.push_back(collector);
}

void UnregisterReferLinksCollector(TReferLinksCollectorClass collector) {
  auto& list = Collectors();
  list.erase(std::remove(list.begin(), list.end(), collector), list.end());
}

void CollectReferLinks(TReferentItem* target, TStrings& list) {
  // A copy: a collector may register another while it runs.
  const std::vector<TReferLinksCollectorClass> classes = Collectors();
  for (TReferLinksCollectorClass make : classes)
    if (std::unique_ptr<TReferLinksCollector> collector = make()) collector->Collect(target, list);
}

void CollectReferringItems(TReferentItem* target, TStrings& list) {
  if (target == nullptr || target->GetCollection() == nullptr) return;
  {
    const int32_t previous = RefUsageLimit;
    ScopeExit restore([previous] { RefUsageLimit = previous; });
    RefUsageLimit = kReferLinksLimit;
    target->FindUsages(list, &ExistingItem, nullptr);
  }
  CollectParameters(target, list);
  CollectReferLinks(target, list);
}

std::vector<TReferentItem*> ReferringItems(TReferentItem* target) {
  TStringList list;
  CollectReferringItems(target, list);
  std::vector<TReferentItem*> rows;
  for (int i = 0; i < list.Count(); ++i)
    if (auto* item = dynamic_cast<TReferentItem*>(list.Objects(i)); item && !item->IsDeleted()) rows.push_back(item);
  return rows;
}

std::string ReferLinksCaption(TReferentItem* target) {
  std::string type, name;
  if (target) {
    type = Translate(target->GetClassCaption());
    name = target->GetCaption(false);
  } else {
    name = Translate("<Unknown>");
  }
  return Format(Translate("Items that refers to %s '%s'"), {type, name});
}

}  // namespace vq
