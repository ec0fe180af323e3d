// The exchange collections of the reference editor's XML exchange: a second
// set of every collection under the prefix "xml", numbered 1000 + n, without
// synchroniser, created, loaded, marked and freed around each exchange.
#include <string>
#include <vector>

#include "kernel/taskkernel.h"
#include "refload/refloader.h"
#include "refs/items/referent.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/streams/netreader.h"
#include "rtl/scopeguard.h"

namespace vq {
namespace {

constexpr int32_t kXmlExchangeMode = kXMLCollectionRefNoBase;

// The collection mode is the exchange mode for the scope's life.
struct TExchangeModeScope {
  TExchangeModeScope() { RefLoader().CollectionMode = kXmlExchangeMode; }
  ~TExchangeModeScope() { RefLoader().CollectionMode = 0; }
};

std::vector<TReferentCollection*> ExchangeCollections() {
  std::vector<TReferentCollection*> list;
  if (TAllReferences* registry = AllReferences())
    for (int i = 0; i < registry->Count(); ++i)
      if (TReferentCollection* c = registry->GetCollection(i); IsXMLCollection(c)) list.push_back(c);
  return list;
}

}  // namespace

bool IsXMLCollection(const TReferentCollection* c) {
  return c != nullptr && c->GetNameText().starts_with(kXMLCollectionPrefix);
}

void CreateXMLCollections() {
  if (RefLoader().XMLCollectionsCreated) return;
  {
    TExchangeModeScope mode;
    CreateReferences(std::string(), crAllowRepeat | crExchange);
  }
  RefLoader().XMLCollectionsCreated = true;
}

void LoadXMLCollections() {
  TExchangeModeScope mode;
  LoadReferences(false, nullptr);
}

bool FillXMLCollection(const std::string& tableName, const std::string& data) {
  if (tableName.empty() || AllReferences() == nullptr) return false;
  TReferentCollection* c = FindCollectionByName(kXMLCollectionPrefix + tableName, false, false);
  if (!IsXMLCollection(c)) return false;
  // The brackets of a load: its users hear of it as of any other load, even
  // when the data can not be read.
  c->BeginLoading(0);
  bool read = false;
  {
    ScopeExit end([c] { c->EndLoading(0); });
    read = NetStringToObject(*c, data);
  }
  if (!read) ProcessErrorDescr(eFreeXMLCollection, {});
  return true;
}

void MarkXMLCollectionsExternal() {
  try {
    for (TReferentCollection* c : ExchangeCollections()) c->SetExternalSource(true);
  } catch (const TTaskTerminate&) {
    throw;
  } catch (...) {
    ProcessErrorDescrNoArgs(eFreeXMLCollection);
  }
}

void FreeXMLCollections() {
  if (!RefLoader().XMLCollectionsCreated) return;
  try {
    const std::vector<TReferentCollection*> list = ExchangeCollections();
    for (TReferentCollection* c : list) c->CheckExclusiveMode();
    for (TReferentCollection* c : list) {
      try {
        TAllReferences* registry = AllReferences();
        const int index = registry != nullptr ? registry->IndexOf(c->GetNameText()) : -1;
        if (index >= 0) registry->FreeCollectionAt(index);
      } catch (const TTaskTerminate&) {
        throw;
      } catch (...) {
        // One collection that cannot go keeps the others from staying.
      }
    }
  } catch (const TTaskTerminate&) {
    throw;
  } catch (...) {
    ProcessErrorDescrNoArgs(eFreeXMLCollection);
  }
  RefLoader().XMLCollectionsCreated = false;
}

}  // namespace vq
