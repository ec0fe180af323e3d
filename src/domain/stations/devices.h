// The devices of the cash stations (collection 70, DEVICES): printers, cash
// drawers, rating devices, interfaces, dosing devices and scales. A device
// names the driver module that serves it at its station; its type bits follow
// the driver descriptions, and it is usable only while its driver is there.
// The stations' module lists and the driver descriptions are read from the
// stations' collection and the server's module list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/values/vqclass.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/presetrule.h"
#include "domain/staff/access.h"
#include "domain/stations/stations.h"  // the station collections' numbers
#include "refs/items/linktypes.h"
#include "refs/storage/dataprovider.h"

namespace vq {

inline constexpr int32_t kDevicesRefNo = 70;
// The right that every operation on an interface device needs.
inline constexpr int32_t kInterfaceDevicesRight = 63;

extern tErrorDescr eNoDriver;  // 471

VQ_ENUM(TDeviceType, dtPrinter, dtDrawer, dtTarif, dtInterface, dtDoser, dtCardVal, dtScales, dtPager, dtCustomer);
VQ_SET(TDeviceTypes, TDeviceType);
VQ_ENUM(TDeviceFlag, dflDrawerLogAll, dflDrawerConfReg, dflIntfOrderXML, dfFiscalTest);
VQ_SET(TDeviceFlags, TDeviceFlag);
VQ_ENUM(TUnfiscalPayXmlMode, upxAsDiscount, upxAsPayment);

// One entry of a cash station's module configuration list.
struct TStationModule {
  std::string FileName;
  int32_t ModIdent = 0;
  int32_t Number = 0;
  int32_t ModuleClass = 0;
  int32_t OwnerModuleClass = 0;  // the class of the entry it belongs to, 0: none
};

// The description of a driver module.
struct TWorkModuleDescription {
  uint32_t Flags = 0;
  int32_t ModuleClass = 0;
};

class TVQ7DeviceDetail : public TIntegerID {
  VQ_OBJECT(TVQ7DeviceDetail, TIntegerID)
 public:
  explicit TVQ7DeviceDetail(int32_t ident = 0) : TIntegerID(ident) {}
  int32_t FDeviceID = 0;
};

class TVQ7DeviceDetails : public TFieldedSortCollection {
  VQ_OBJECT(TVQ7DeviceDetails, TFieldedSortCollection)
 public:
  TVQ7DeviceDetails() : TFieldedSortCollection(TVQ7DeviceDetail::StaticClass(), 4, 4) {}
  std::string GetFieldName(std::string_view propName) const override;
};

class TVQ7IntfDLL : public TIntegerID {
  VQ_OBJECT(TVQ7IntfDLL, TIntegerID)
 public:
  explicit TVQ7IntfDLL(int32_t ident = 0) : TIntegerID(ident) {}
  TLinkToMidServer FLinkServ{0};
  std::string FIntfFile;
  int32_t FFileNum = 0;
  int32_t FModIdent = 0;
};

class TVQ7IntfDLLs : public TFieldedSortCollection {
  VQ_OBJECT(TVQ7IntfDLLs, TFieldedSortCollection)
 public:
  TVQ7IntfDLLs() : TFieldedSortCollection(TVQ7IntfDLL::StaticClass(), 4, 4) {}
  std::string GetFieldName(std::string_view propName) const override;
  using TBCollection::Find;
  TVQ7IntfDLL* Find(int32_t cashGroup) { return static_cast<TVQ7IntfDLL*>(FindItem(cashGroup)); }
};

class TVQ7Device : public TNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TVQ7Device, TNamedClassifierItem)

 public:
  TVQ7Device();
  explicit TVQ7Device(int32_t ident);
  ~TVQ7Device() override;

  // The first of doser, interface, drawer, printer, tariff, scales by the type bits.
  TClass GetRealClass() const override;
  // A new item of a device subclass takes its type bit.
  void InitNew() override;
  // HwRelink, interface devices and drawers without a main parent: yes.
  // Otherwise the station's module list must hold Module, ModuleIdent and ModuleNum.
  bool IsDriverPresent();
  // The inherited test, the driver, and a usable station when one is named.
  bool IsUsable() override;
  // Interface devices count as effectively active too.
  bool IsEffectivelyActive() override;
  // The inherited checks, then 471 without the driver.
  void RefreshDerived() override;
  // An active device without its driver becomes inactive first.
  void Validate() override;
  // Attached by this station under a cash station while the devices are
  // kept locally: an active device whose driver is not there is switched
  // off and loses its instance number.
  void PlacedUnderParent(TReferentItem* parent, int32_t origin) override;
  // The station's configuration entry of the module is a fiscal driver.
  bool HasFiscalDriver();
  // 35 hex below the item's preset level.
  uint8_t GetPresetLockFlags(TvqPresetMode caller) override { return PresetLockFlags(FOvalisPreset, caller, 0x35); }

  // Stores the ident and takes the card, pager and customer-display bits from the description.
  void SetModuleIdent(int32_t value);
  // The entry of a cash group; false without one.
  bool GetIntfDLL(int32_t cashGroup, std::string& file, int32_t& fileNum);
  // With a file the entry is made or changed; without one it is removed.
  void SetIntfDLL(int32_t cashGroup, const std::string& file, int32_t modIdent, int32_t fileNum);
  // The printer, tariff, doser and card bits from the interface DLLs'
  // descriptions (the other bits kept); device 107 keeps its bits.
  void RecomputeDeviceType();

  bool GetTypeBit(TDeviceType t) const { return FDeviceType.Contains(t); }
  bool GetFlagBit(TDeviceFlag f) const { return FFlags.Contains(f); }
  void SetFlagBit(TDeviceFlag f, bool on) { on ? FFlags.Include(f) : FFlags.Exclude(f); }
  bool GetIsPrinter() const { return GetTypeBit(dtPrinter); }
  bool GetIsDrawer() const { return GetTypeBit(dtDrawer); }
  bool GetIsInterface() const { return GetTypeBit(dtInterface); }
  bool GetIsTariff() const { return GetTypeBit(dtTarif); }
  bool GetIsDoser() const { return GetTypeBit(dtDoser); }
  bool GetIsCardVal() const { return GetTypeBit(dtCardVal); }
  bool GetIsScales() const { return GetTypeBit(dtScales); }
  bool GetLogAll() const { return GetFlagBit(dflDrawerLogAll); }
  void SetLogAll(bool v) { SetFlagBit(dflDrawerLogAll, v); }
  bool GetConfReg() const { return GetFlagBit(dflDrawerConfReg); }
  void SetConfReg(bool v) { SetFlagBit(dflDrawerConfReg, v); }
  bool GetOrderXML() const { return GetFlagBit(dflIntfOrderXML); }
  void SetOrderXML(bool v) { SetFlagBit(dflIntfOrderXML, v); }
  bool GetFiscalTest() const { return GetFlagBit(dfFiscalTest); }
  void SetFiscalTest(bool v) { SetFlagBit(dfFiscalTest, v); }
  TVQ7DeviceDetails* GetDetails() const { return details_.get(); }
  void SetDetails(TVQ7DeviceDetails* v);
  TVQ7IntfDLLs* GetIntfDLLs() const { return intfDLLs_.get(); }
  // Copies the entries and recomputes the type bits.
  void SetIntfDLLs(TVQ7IntfDLLs* v);
  void SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }
  TLinkToStation GetStation() const { return FStation; }
  // Through the stations' child indexes, so a drawer moved between stations is re-keyed.
  void SetStation(TLinkToStation value);
  VQ_PRESET_ITEM_INTF

  TDeviceTypes FDeviceType;
  TDeviceFlags FFlags;
  String12 FModule;
  int32_t FModuleIdent = 0;
  int32_t FModuleNum = 0;
  int32_t FLPClassification = 0;
  TLinkToServingPosition FAutoServPosition{0};
  bool FHwRelink = false;
  TUnfiscalPayXmlMode FUnfiscalPayXmlMode = upxAsDiscount;
  TLinkToFundsAccountingPlace FFundsAccountingPlace{0};
  TvqPresetMode FOvalisPreset = pmNone;
  int32_t FNumber = 0;
  int32_t FMinVersion = 0;
  TLinkToStation FStation{0};
  std::string FDefIntfDLL;
  TEditableLongString FMaxPayTextFormat{std::string("%0:s: %1:s\r\n%2:s: %3:s")};
  std::string FCscLinkIniName;
  std::string FCscLinkLogin;
  TPasswordString FCscLinkPassword;
  std::string FCurrenciesOrder;
  TEditableLongString FDishXMLAttrs;
  TLinkToScriptOfKind FReceiptXMLScript{0};
  bool FNonFiscalOnly = false;
  bool FAlwaysCloseShift = false;

 private:
  std::unique_ptr<TVQ7DeviceDetails> details_;
  std::unique_ptr<TVQ7IntfDLLs> intfDLLs_;
};

#define VQ_DEVICE_CLASS(Name)      \
  class Name : public TVQ7Device { \
    VQ_OBJECT(Name, TVQ7Device)    \
   public:                         \
    using TVQ7Device::TVQ7Device;  \
  }
VQ_DEVICE_CLASS(TVQ7Interface);
VQ_DEVICE_CLASS(TVQ7CashDrawer);
VQ_DEVICE_CLASS(TVQ7PrinterDev);
VQ_DEVICE_CLASS(TVQ7RaterDev);
VQ_DEVICE_CLASS(TVQ7DoserDev);
VQ_DEVICE_CLASS(TVQ7ScalesDev);
#undef VQ_DEVICE_CLASS

class TVQ7Devices : public TClassifier {
  VQ_OBJECT(TVQ7Devices, TClassifier)
 public:
  TVQ7Devices();
  void CollectItemClasses(std::vector<TClass>& list) override;
  // The nested tables: "DeviceDetails" and "InterfaceDLL".
  std::string GetFieldName(std::string_view propName) const override;
  // An interface device needs right 63; other devices the collection's rights.
  int32_t GetRight(int32_t operation, TReferentItem* item) override;
  // The first interface device whose DefIntfDLL is name (without case).
  TVQ7Device* FindInterfaceByDLL(const std::string& name) const;
};

}  // namespace vq
