// New UNIs for items created in this program: negative numbers below every
// UNI already in the check, handed out from pools of 100 per order (and, in
// per-class mode, pools of released numbers per class and order).
// Used by the thread that owns the check.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "rtl/classes.h"
#include "rtl/intf.h"
#include "rtl/object.h"

namespace vq {

class TIntValuesList;
class TOrderSessions;

// Answers the pool list a wrapper owns.
class IIntValuesListHolder : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{EBC5CDA5-D489-4302-92D2-F601E80FE58D}");
  virtual TIntValuesList* GetList() = 0;

 protected:
  ~IIntValuesListHolder() = default;
};

// A pool of the generator: one list of one column, freed when the last
// reference to the wrapper goes, so a pool handed out outlives its removal
// from the generator.
class TIntValuesListWrapper : public TInterfacedObject, public IIntValuesListHolder {
  VQ_OBJECT(TIntValuesListWrapper, TInterfacedObject)

 public:
  TIntValuesListWrapper();
  ~TIntValuesListWrapper() override;
  TIntValuesList* GetList() override { return FList.get(); }

 private:
  std::unique_ptr<TIntValuesList> FList;
};

// What the check model asks its generator; the method order is the interface's.
class IUNIGenerator {
 public:
  VQ_INTERFACE_GUID("{63915FB5-208D-4E4F-A761-B00F2BC1FA2B}");
  virtual ~IUNIGenerator() = default;
  virtual int32_t NewUNI(TClass itemClass, int32_t orderIdent) = 0;
  // The free numbers of order 0's common pool, packed 4 bytes a value.
  virtual void GetPoolString(std::string& text) = 0;
  virtual void ReleaseUNI(TClass itemClass, int32_t orderIdent, int32_t uni) = 0;
  virtual bool GetPerClass() = 0;
  virtual void SetPerClass(bool value) = 0;
};

class TUNIGenerator : public IUNIGenerator {
 public:
  explicit TUNIGenerator(TOrderSessions* sessions);
  ~TUNIGenerator() override;

  // The smallest number of the per-class pool (per-class mode, when not
  // empty), else of the order's common pool, refilled when empty.
  int32_t NewUNI(TClass itemClass, int32_t orderIdent) override;
  void GetPoolString(std::string& text) override;
  // Kept for reuse by the same class and order in per-class mode only; 0
  // is never kept.
  void ReleaseUNI(TClass itemClass, int32_t orderIdent, int32_t uni) override;
  bool GetPerClass() override { return FPerClass; }
  // Switching off drops every per-class pool.
  void SetPerClass(bool value) override;

  // The pool of the class (null: the common pool) and order; made when missing.
  TIntValuesList& GetPool(TClass itemClass, int32_t orderIdent) {
    return *GetPoolHolder(itemClass, orderIdent)->GetList();
  }
  IPtr<IIntValuesListHolder> GetPoolHolder(TClass itemClass, int32_t orderIdent);

 private:
  // Fills an empty common pool with the 100 numbers below the smallest UNI
  // of the check (0 when none is negative).
  void FillPool(int32_t orderIdent);

  TOrderSessions* FSessions;
  bool FPerClass = false;
  std::map<std::string, IPtr<IIntValuesListHolder>> FPools;
};

std::unique_ptr<IUNIGenerator> CreateUNIGenerator(TOrderSessions* sessions);

}  // namespace vq
