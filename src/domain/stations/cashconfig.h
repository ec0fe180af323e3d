// The module configuration list of a cash station or cash server: which
// work modules (drivers and programs) are installed, which one is plugged
// into which, and their configured parameter values. Stations and cash
// groups own one each and hand it out through ICashConfigHolder; the SQL
// custom properties, the hardware tree and the station-setup editors work on
// it. Not shared between tasks: the owning item's task uses it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/data/sortcollection.h"
#include "rtl/intf.h"

namespace vq {

// A sorted collection whose copy from another TAssignList recreates every
// item with the source item's class and ident at the same position, so a
// copy keeps the source's order even where it is not the ident order.
class TAssignList : public TSortCollection {
  VQ_OBJECT(TAssignList, TSortCollection)

 public:
  TAssignList() = default;
  TAssignList(TClass itemClass, int32_t capacity, int32_t delta);
  void Assign(TPersistent* source) override;

 protected:
  // Lower bound by Compare (the lists order by more than the ident).
  bool SearchByCompare(const void* key, int32_t& index);
};

// A configured parameter value of one module; ident = the parameter's index
// in the module's descriptor.
class TCashParamValue : public TIntegerID {
  VQ_OBJECT(TCashParamValue, TIntegerID)

 public:
  using TIntegerID::TIntegerID;
  int32_t FValInt = 0;
  std::string FValStr;
  std::string FValBlb;
};

class TCashParamList : public TAssignList {
  VQ_OBJECT(TCashParamList, TAssignList)

 public:
  TCashParamList();
  TCashParamValue* FindByIdent(int32_t ident) { return static_cast<TCashParamValue*>(FindItem(ident)); }
  // ValInt of the parameter, or def when it has no configured value.
  int32_t GetValueInt(int32_t ident, int32_t def);
  // The value item of ident, created when missing.
  TCashParamValue* Obtain(int32_t ident);
};

// One module instance of a configuration. The ident is not used (0).
class TCashConfig : public TIntegerID {
  VQ_OBJECT(TCashConfig, TIntegerID)

 public:
  TCashConfig();
  ~TCashConfig() override;
  TCashParamList* GetParams() const { return FParams; }
  void SetParams(TCashParamList* value) { FParams->Assign(value); }
  // ValInt of parameter ident, or def.
  int32_t GetParamValue(int32_t ident, int32_t def) const { return FParams->GetValueInt(ident, def); }
  // Low byte of HostNum: the host's Number; second byte: the host's slot.
  int32_t HostNumber() const { return FHostNum & 0xFF; }
  int32_t HostSlot() const { return (FHostNum >> 8) & 0xFF; }

  std::string FFileName;
  int32_t FModIdent = 0;
  int32_t FNumber = 0;
  std::string FHostName;
  int32_t FHostNum = 0;
  int32_t FModClass = 0;
  int32_t FFlags = 0;

 private:
  TCashParamList* FParams;
};

// Configurations ordered by FileName (without case), then Number.
class TCashConfList : public TAssignList {
  VQ_OBJECT(TCashConfList, TAssignList)

 public:
  TCashConfList();
  TCashConfig* Config(int32_t index) const { return static_cast<TCashConfig*>(At(index)); }
  // A new configuration inserted at its sorted place.
  TCashConfig* Add(std::string_view fileName, int32_t modIdent, int32_t number);
  // The first configuration of that file (without case) and number (any
  // for -1); null for an empty name.
  TCashConfig* FindByFileName(std::string_view name, int32_t number) const;
  // The configuration this one is plugged into; null for a top-level one.
  TCashConfig* FindHost(const TCashConfig* config) const;
  // Re-sorts after a batch of changes.
  void EndUpdate(TObject* updater, int32_t removedCount) override;

  int Compare(const void* key1, const void* key2) override;
  bool Search(const void* key, int32_t& index) override;
};

// The configuration list of a cash group (kind 8) or cash station (kind 4).
class ICashConfigHolder : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{4CA0A5A6-537B-457B-B929-B0BDCB5F2D78}");
  virtual TCashConfList* GetConfigList() = 0;
  virtual int32_t GetConfigHolderKind() = 0;

 protected:
  ~ICashConfigHolder() = default;
};

inline constexpr int32_t kCashGroupConfigKind = 8;
inline constexpr int32_t kCashStationConfigKind = 4;

// The configuration list of an object that implements ICashConfigHolder;
// null for any other object.
TCashConfList* ConfigListOf(TObject* object);

}  // namespace vq
