// An in-memory stand-in for the local database's save/load interface: it
// keeps a data version per collection and counts its transaction brackets,
// refusing to begin one (unless asked with the time-out flag) while Refusals
// lasts.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "refs/items/refcollection.h"
#include "refs/storage/itemsaveload.h"
#include "rtl/classes.h"

namespace vq::test {

class TFakeItemSaveLoad : public TInterfacedObject, public IItemSaveLoadIntf {
 public:
  TObject* getObject() override { return this; }
  bool loadBlob(TReferentItem*, std::string_view, std::string&) override { return false; }
  bool storeBlob(TReferentItem*, std::string_view, const std::string&) override { return false; }
  int32_t getBlobSize(TReferentItem*, std::string_view) override { return -1; }
  void generateCollectionID(TReferentCollection*, int32_t&) override {}
  void generateID(int32_t, int32_t&) override {}
  int32_t RollbackGeneratorValue(int32_t, int32_t) override { return 0; }
  void GetVersion(TReferentCollection* c, uint32_t& version) override { version = Versions[c->GetNameText()]; }
  void SetVersion(TReferentCollection* c, uint32_t version) override {
    Versions[c->GetNameText()] = version;
    VersionWritesOutside += Open == 0;
  }
  void BegLoading(int32_t) override {}
  void EndLoading(int32_t, int32_t) override {}
  void reloadItem(TReferentItem*) override {}
  void readItemsByCondition(TReferentCollection*, std::string_view, uint32_t, std::span<const TVarRec>) override {}
  void saveItem(TReferentItem*) override {
    ++Saves;
    SavesOutside += Open == 0;
  }
  int32_t deleteItem(TReferentItem*) override { return -1; }
  bool loadCollection(TReferentCollection*, TLoadIf*) override { return false; }
  bool isAlias(std::string_view) override { return false; }
  IPtr<IRefsChangeLogger> getChangeLogger() override { return {}; }
  void setChangeLogger(IPtr<IRefsChangeLogger>) override {}
  // Refuses the first Refusals attempts that do not carry the time-out flag.
  bool TryStartTransaction(int32_t, bool raiseOnTimeout, bool) override {
    Flags.push_back(raiseOnTimeout);
    if (raiseOnTimeout || int(Flags.size()) > Refusals) {
      ++Open;
      return true;
    }
    return false;
  }
  void commitTransaction() override {
    --Open;
    ++Commits;
  }
  void rollbackTransaction() override {
    --Open;
    ++Rollbacks;
  }
  int32_t QueryInterface(const TGUID& iid, void** obj) override {
    if (iid == IItemSaveLoadIntf::IID || iid == IBlobSaveLoadIntf::IID || iid == IInterface::IID) {
      *obj = static_cast<IItemSaveLoadIntf*>(this);
      _AddRef();
      return 0;
    }
    return TInterfacedObject::QueryInterface(iid, obj);
  }
  int32_t _AddRef() override { return TInterfacedObject::_AddRef(); }
  int32_t _Release() override { return TInterfacedObject::_Release(); }

  std::map<std::string, uint32_t> Versions;
  std::vector<bool> Flags;  // the time-out flag of every TryStartTransaction
  int Refusals = 0;
  int Open = 0;
  int Commits = 0;
  int Rollbacks = 0;
  int Saves = 0;
  // Writes made while no transaction of this store was open.
  int VersionWritesOutside = 0;
  int SavesOutside = 0;
};

}  // namespace vq::test
