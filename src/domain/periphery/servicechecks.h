// Service checks (collection 49): the kitchen and bar tickets a service
// scheme prints, ordered by OrderNum within their scheme, with the printers
// that take them and the layouts they print with.
#pragma once

#include <cstdint>
#include <memory>

#include "core/system/errors.h"
#include "core/values/longset.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/prioritycollection.h"
#include "refs/items/linktypes.h"

namespace vq {

extern tErrorDescr eServiceCheckNeedsLayout;  // 5560

inline constexpr int32_t kServiceChecksRefNo = 49;

VQ_ENUM(TServiceCheckFlag, scPackBeforePrint, scSortByCodes, scSortByGroup, scReserved, scQuantityWarning,
        scCommon4Classif);
VQ_SET(TServiceCheckFlags, TServiceCheckFlag);
VQ_ENUM(tSCBothPrintType, scRemindMaket, scPrintMaket, scBothMaket);

class TServiceCheck : public TCustomNamedClassifierItem {
  VQ_OBJECT(TServiceCheck, TCustomNamedClassifierItem)

 public:
  TServiceCheck();
  explicit TServiceCheck(int32_t ident);
  ~TServiceCheck() override;
  static int32_t ParentRefNo() { return 48; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }

  // A printer ends the XML printer; an XML printer ends both others.
  void SetPrinter(TLinkToPrinterDevice4ServChck value);
  void SetXMLPrinter(TLinkToPrinterDevice4ServChck value);
  // Interactively another classification empties PrintGroups.
  void SetGroupSifr(int32_t value);
  TLongSet256* GetPrintGroups() const { return FPrintGroups.get(); }
  void SetPrintGroups(TLongSet256* value) { FPrintGroups->Assign(value); }
  TLinkToServiceScheme GetParent() const { return TLinkToServiceScheme(FParent); }
  void SetParent(TLinkToServiceScheme value);
  bool GetCheckFlag(int32_t bit) const { return (FFlags.Bits() >> bit) & 1u; }
  void SetCheckFlag(int32_t bit, bool on);
  // Usable only with a usable printer, XML printer or reserve printer.
  bool IsUsable() override;
  // 5560 while Maket names no existing layout.
  void RefreshDerived() override;

  int32_t FOrderNum = 0;
  int32_t FGroupSifr = 0;
  TLinkToPrinterDevice4ServChck FPrinter{0};
  TLinkToPrinterDevice4ServChck FReservPrinter{0};
  TLinkToPrinterDevice4ServChck FXMLPrinter{0};
  int32_t FMaket = 0;
  int32_t FRemindMaket = 0;
  int32_t FVoidMaket = 0;
  int32_t FWeightMaket = 0;
  int32_t FTransferMaket = 0;
  TServiceCheckFlags FFlags;
  int32_t FParent = 0;
  tSCBothPrintType FBothPrintType = scRemindMaket;

 private:
  std::unique_ptr<TLongSet256> FPrintGroups;
};

// Ordered by OrderNum within each service scheme.
class TServiceChecks : public TPriorityCollection {
  VQ_OBJECT(TServiceChecks, TPriorityCollection)

 public:
  TServiceChecks();
  std::string ItemParentFieldName() const override { return "Parent"; }
  std::string PriorityProperty() const override { return "OrderNum"; }
};

}  // namespace vq
