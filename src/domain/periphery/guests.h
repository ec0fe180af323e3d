// Guest types (57), consumer types (68) and consumers (69): kinds of guests
// with their number limits and labels, and the parties that take dishes,
// such as staff meals, optionally bound to an employee.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/values/vqclass.h"
#include "domain/halls/visualitems.h"
#include "domain/menu/menuitems.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"

namespace vq {

class TStringList;

inline constexpr int32_t kGuestTypesRefNo = 57;
inline constexpr int32_t kConsumTypesRefNo = 68;
inline constexpr int32_t kConsumatorsRefNo = 69;

VQ_ENUM(TConsumatorFlag, cfReserved00);
VQ_SET(TConsumatorFlags, TConsumatorFlag);

class TGuestsType : public TVisualNamedClassifierItem {
  VQ_OBJECT(TGuestsType, TVisualNamedClassifierItem)

 public:
  TGuestsType();
  explicit TGuestsType(int32_t ident);
  ~TGuestsType() override;
  // 4134 when the minimum would pass a non-zero maximum (not while loading).
  void SetMinGuests(int16_t value);
  void SetMaxGuests(int16_t value);
  TStringList* GetLabels() const { return FLabels.get(); }
  // Copies the lines; blank lines go and a line keeps at most ten fields.
  void SetLabels(TStringList* value);

  int16_t FMinGuests = 0;
  int16_t FMaxGuests = 0;
  int16_t FConfirmGuest = 0;
  int16_t FRightLvl = 0;
  dynstr040 FUserAttribute1;
  dynstr040 FUserAttribute2;
  dynstr040 FUserAttribute3;

 private:
  std::unique_ptr<TStringList> FLabels;
};

// A label keeps the text before its tenth comma.
std::string CutLabelFields(const std::string& line);

class TConsumType : public TSelectorLinkedItem {
  VQ_OBJECT(TConsumType, TSelectorLinkedItem)

 public:
  using TSelectorLinkedItem::TSelectorLinkedItem;
  TLinkToConsumType FParent{0};
  int32_t FEditRight = 0;
};

class TConsumator : public TVisualNamedClassifierItem {
  VQ_OBJECT(TConsumator, TVisualNamedClassifierItem)

 public:
  TConsumator();
  explicit TConsumator(int32_t ident);
  // A live consumer takes the names of an existing employee.
  void SetEmployee(int32_t value);
  // Usable only while its employee (when named) is active in its hierarchy.
  bool IsUsable() override;
  static int32_t ParentRefNo() { return kConsumTypesRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  TCustomNamedClassifierItem* GetMainParent() override;

  TLinkToConsumType FParent{0};
  TConsumatorFlags FFlags;
  int32_t FEmployee = 0;
  TPercent FCPercent{10000};
  int16_t FRightLvl = 0;
};

class TGuestsTypes : public TReferentCollection {
  VQ_OBJECT(TGuestsTypes, TReferentCollection)

 public:
  TGuestsTypes();
};

TReferentCollection* NewGuestCollection(int32_t refNo);

}  // namespace vq
