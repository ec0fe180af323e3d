// Dosing devices (collection 145): the dosers below an interface device of a
// cash station, each with the menu items it pours.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/data/bcollection.h"
#include "domain/model/namedclassifier.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"

namespace vq {

inline constexpr int32_t kDosingDevicesRefNo = 145;

// One menu item the doser pours; the ident is the menu item. (TDosingDeviceAssign
// itself names the value type of the menu items' dosing pseudo-property.)
class TDosingDeviceAssignItem : public TIntegerID {
  VQ_OBJECT(TDosingDeviceAssignItem, TIntegerID)

 public:
  explicit TDosingDeviceAssignItem(int32_t ident = 0) : TIntegerID(ident) {}
};

// Stored in the sub-table "DosingDeviceAssigns": key "MENUITEM", owner "DOSINGID".
class TDosingDeviceAssigns : public TFieldedSortCollection {
  VQ_OBJECT(TDosingDeviceAssigns, TFieldedSortCollection)

 public:
  TDosingDeviceAssigns();
  std::string GetFieldName(std::string_view propName) const override;
};

class TDosingDevice : public TNamedClassifierItem {
  VQ_OBJECT(TDosingDevice, TNamedClassifierItem)

 public:
  TDosingDevice();
  explicit TDosingDevice(int32_t ident);
  ~TDosingDevice() override;
  static int32_t ParentRefNo() { return 70; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }

  TLinkToDevice GetIntfItem() const { return TLinkToDevice(FIntfItem); }
  void SetIntfItem(TLinkToDevice value);
  // The absolute value of the code; ERangeError outside the Smallint range.
  int16_t GetDoserCode() const;
  void SetDoserCode(int16_t value) { SetCode(value); }
  TDosingDeviceAssigns* GetDosingDeviceAssigns() const { return FAssigns.get(); }
  void SetDosingDeviceAssigns(TDosingDeviceAssigns* value) { FAssigns->Assign(value); }
  bool Pours(int32_t menuItem) const { return FAssigns->IndexOfIdent(menuItem) >= 0; }
  // Adding a present or removing a missing menu item does nothing; otherwise
  // the doser is edited, changed and posted (a failure cancels the edit).
  void AddMenuItem(int32_t menuItem);
  void RemoveMenuItem(int32_t menuItem);

  int32_t FIntfItem = 0;

 private:
  std::unique_ptr<TDosingDeviceAssigns> FAssigns;
};

class TDosingDevices : public TReferentCollection {
  VQ_OBJECT(TDosingDevices, TReferentCollection)

 public:
  TDosingDevices();
  std::string GetFieldName(std::string_view propName) const override;
};

// The first dosing device below interface device `device` that pours the
// menu item; null when none.
TDosingDevice* FindDoserOfMenuItem(int32_t device, int32_t menuItem);

}  // namespace vq
