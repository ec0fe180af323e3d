// Documents (72), the layouts that print them (45), print schemes (46) with
// their details (47) that say which layouts go to which printer purposes and
// their layout links per document (162), and service schemes of restaurants (48).
#pragma once

#include <cstdint>
#include <string>

#include "domain/halls/visualitems.h"
#include "domain/model/presetrule.h"
#include "domain/staff/access.h"
#include "domain/stations/devices.h"
#include "refs/items/linktypes.h"

namespace vq {

class TDocumentMaketSchemeLink;

inline constexpr int32_t kMaketsRefNo = 45;
inline constexpr int32_t kMaketSchemesRefNo = 46;
inline constexpr int32_t kMaketSchemeDetailsRefNo = 47;
inline constexpr int32_t kServiceSchemesRefNo = 48;
inline constexpr int32_t kDocumentsRefNo = 72;
// Documents added under this one are customer-relations documents.
inline constexpr int32_t kCRMDocumentIdent = 100;

extern tErrorDescr ePrintingDevicesOnly;  // 4135

VQ_ENUM(TVQ7DocumentFlag, dfDenyDetails, dfDenyDocuments, dfSystem, dfDenyPreview);
VQ_SET(TVQ7DocumentFlags, TVQ7DocumentFlag);
VQ_ENUM(tFiscRegPrintFlag, frpSummaryOnly, frpSeparateDiscount, frpUseTaxDishType, frpPrintChange, frpPrintDish0Price,
        frpUseAltNames, frpAdvance, frpTRAINING, frpVoided);
VQ_SET(tFiscRegPrintFlags, tFiscRegPrintFlag);
VQ_ENUM(TMaketFlag, mfSlip, mfGraphMaket, mfReserved3, mfBuildOnRepServer);
VQ_SET(TMaketFlags, TMaketFlag);
VQ_ENUM(TMaketSchemeFlag, msfDocumentViewGroup);
VQ_SET(TMaketSchemeFlags, TMaketSchemeFlag);
VQ_ENUM(TMaketSchemeDetailFlag, mdfPackBeforePrint, mdfAlignToFit);
VQ_SET(TMaketSchemeDetailFlags, TMaketSchemeDetailFlag);

// The device types a print scheme detail may print on.
inline constexpr TDeviceTypes kPrintingDeviceTypes{dtPrinter, dtCardVal, dtPager, dtCustomer};

class TVQ7Document : public TNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TVQ7Document, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  // Documents hang under one another through Document.
  std::string GetParentFieldName() const override { return "Document"; }
  // A new document is an active report fed by "TReportDataSource".
  void InitNew() override;
  // A document in edit put under the customer-relations document stops
  // being a report and takes their data source.
  void SetDocument(TLinkToDocument value);
  bool GetIsSystem() const { return FFlags.Contains(dfSystem); }
  void SetIsSystem(bool value);
  uint8_t GetPresetLockFlags(TvqPresetMode callerLevel) override;
  VQ_PRESET_ITEM_INTF

  std::string FDataSourceName;
  bool FIsFiscal = false;
  bool FIsReport = false;
  TvqPresetMode FOvalisPreset = pmNone;
  TLinkToDocument FDocument;
  TVQ7DocumentFlags FFlags;
  int32_t FMinMakVersion = 0;
  bool FLogPrintFact = false;
  bool FLogPrintData = false;
};

class TVQ7Documents : public TReferentCollection {
  VQ_OBJECT(TVQ7Documents, TReferentCollection)

 public:
  TVQ7Documents();
};

class TMaket : public TCustomNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TMaket, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  static int32_t ParentRefNo() { return kDocumentsRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }

  // A new layout bound to a fiscal document that is no report prints tax dish types.
  void SetDocument(TLinkToDocument value);
  TVQ7Document* GetDocumentItem() const;
  int32_t GetCode() const override { return Ident; }
  // 10 or less: 40.
  void SetWidth(int32_t value);
  // Bits 0..8 of IntFiscRegFlags; the others stay.
  tFiscRegPrintFlags GetFiscRegFlags() const;
  void SetFiscRegFlags(tFiscRegPrintFlags value);
  bool GetMaketFlag(int32_t bit) const;
  void SetMaketFlag(int32_t bit, bool value);
  void SetOvalisPreset(TvqPresetMode value);
  // The layout text, the item's whole blob "Maket" (read from the server).
  std::string GetMaketText();
  // Replaces the blob: a pending change of the item until it is saved.
  void SetMaketText(const std::string& text);
  // What the inspector row shows.
  std::string GetMaketCaption() const;
  uint8_t GetPresetLockFlags(TvqPresetMode callerLevel) override { return callerLevel < FOvalisPreset ? 0x6D : 0x60; }
  VQ_PRESET_ITEM_INTF

  TLinkToDocument FDocument;
  TvqPresetMode FOvalisPreset = pmNone;
  int16_t FRightLvl = 0;
  int32_t FWidth = 40;
  TMaketFlags FFlags;
  int32_t FIntFiscRegFlags = 0;
  int32_t FMakVersion = 0;
};

class TMaketText : public TMaket {
  VQ_OBJECT(TMaketText, TMaket)

 public:
  using TMaket::TMaket;
  TClass GetRealClass() const override;
};

class TMaketGraph : public TMaket {
  VQ_OBJECT(TMaketGraph, TMaket)

 public:
  using TMaket::TMaket;
  void InitNew() override;
  TClass GetRealClass() const override;
};

class TMakets : public TReferentCollection {
  VQ_OBJECT(TMakets, TReferentCollection)

 public:
  TMakets();
  void CollectItemClasses(std::vector<TClass>& list) override;
};

class TMaketScheme : public TVisualNamedClassifierItem {
  VQ_OBJECT(TMaketScheme, TVisualNamedClassifierItem)

 public:
  using TVisualNamedClassifierItem::TVisualNamedClassifierItem;
  void SetParent(TLinkToMaketScheme value);
  // The inherited checks, then the filters'.
  void ValidateDeactivation() override;
  // One TMaketSelectorAssign row per document that takes layout pages; the
  // row reads "N/A" and ignores writes: its editor binds the selector pages.
  int GetRefPropTypes(TRefPropTypes& types) const override;
  // The scheme's layout link of a kind (a document) in collection 162; with
  // create a missing one is made and posted (waiting for the collection),
  // without it the loaded links are searched and null may come back.
  TDocumentMaketSchemeLink* GetMaketLink(int32_t kind, bool create);

  TMaketSchemeFlags FFlags;
  int32_t FEditRight = 0;
  TLinkToMaketScheme FParent;
};

class TMaketSchemes : public TReferentCollection {
  VQ_OBJECT(TMaketSchemes, TReferentCollection)

 public:
  TMaketSchemes();
};

class TMaketSchemeDetail : public TCustomVisualNamedClassifierItem {
  VQ_OBJECT(TMaketSchemeDetail, TCustomVisualNamedClassifierItem)

 public:
  using TCustomVisualNamedClassifierItem::TCustomVisualNamedClassifierItem;
  static int32_t ParentRefNo() { return kMaketSchemesRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }

  void SetParent(TLinkToMaketScheme value);
  // A live detail becomes active with a layout and a draft without one.
  void SetMaket(TLinkToMaket value);
  // Writing 0 stores 1.
  void SetCopies(int32_t value);
  // Only printing device types (4135).
  void SetDeviceTypes(TDeviceTypes value);
  bool GetDetailFlag(int32_t bit) const;
  void SetDetailFlag(int32_t bit, bool value);
  TMaket* GetMaketItem() const;
  TVQ7Document* GetDocumentItem() const;
  std::string GetDocumentCaption() const;
  // Its name, else its layout's caption, else "Undefined" translated.
  std::string GetCaption(bool alternative) override;
  // No layout, or a usable one.
  bool HasUsableMaket() const;
  // The inherited answer and HasUsableMaket.
  bool IsUsable() override;

  TLinkToMaketScheme FParent;
  TLinkToMaket FMaket;
  int32_t FXMLMaket = 0;
  int32_t FNFMaket = 0;
  TLinkToPrinterPurpose FMainPrinterPurpose, FRsrvPrinterPurpose;
  TLinkToPrinterPurpose FNFMainPrinterPurpose, FNFRsrvPrinterPurpose;
  int32_t FXMLPrinterPurpose = 0;
  int32_t FMakets[9] = {};  // Maket2 .. Maket10
  std::string FRepParams;
  int32_t FCopies = 1;
  TMaketSchemeDetailFlags FFlags;
  int32_t FFixedHeight = 0;
  TDeviceTypes FDeviceTypes;

  // Maket2 .. Maket10 by index 0..8.
  int32_t GetMaketN(int32_t index) const { return FMakets[index]; }
  void SetMaketN(int32_t index, int32_t value) { FMakets[index] = value; }
};

class TMaketSchemeDetails : public TReferentCollection {
  VQ_OBJECT(TMaketSchemeDetails, TReferentCollection)

 public:
  TMaketSchemeDetails();
};

class TServiceScheme : public TNamedClassifierItem {
  VQ_OBJECT(TServiceScheme, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  static int32_t ParentRefNo() { return kRestaurantsRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  void SetRestaurant(TLinkToRestaurant value);
  // The inherited answer, or a place right under the restaurants' root.
  bool IsEffectivelyActive() override;
  // The inherited checks, then the filters'.
  void ValidateDeactivation() override;

  int32_t FEditRight = 0;
  TLinkToRestaurant FRestaurant;
};

class TServiceSchemes : public TClassifier {
  VQ_OBJECT(TServiceSchemes, TClassifier)

 public:
  TServiceSchemes();
};

}  // namespace vq
