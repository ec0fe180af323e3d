#include "shell/hooks/printhooks.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "checkview/sampledata.h"
#include "core/text/localize.h"
#include "domain/halls/restaurants.h"
#include "domain/model/finders.h"
#include "domain/model/itemsof.h"
#include "domain/olap/olapfields.h"
#include "domain/olap/olapitems.h"
#include "domain/settings/parameters.h"
#include "print/data/receiptds.h"
#include "print/data/vq7ds.h"
#include "print/graph/graphfuncs.h"
#include "print/graph/graphqrcode.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/pdtrans.h"
#include "print/qt/graphmaket.h"
#include "print/qt/pdpreview.h"
#include "print/refpaths/refpaths.h"
#include "print/script/graphscript.h"
#include "print/script/qrscript.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "script/hostinterface.h"
#include "shell/frame/currentrest.h"
#include "ui/dialogs.h"

namespace vq {

namespace {

// The locales, charsets and code prefix a layout run formats with.
constexpr int32_t kParamMainLocale = 4;
constexpr int32_t kParamAltLocale = 5;
constexpr int32_t kParamMainCharset = 82;
constexpr int32_t kParamAltCharset = 83;
constexpr int32_t kParamCodePrefix = 108;
constexpr int32_t kParamPreviewFontFace = 158;

std::optional<int32_t> ParameterValue(int32_t ident) {
  TParameter* p = GetParameter(ident);
  return p ? std::optional<int32_t>(p->GetShortValue()) : std::nullopt;
}

}  // namespace

static std::vector<TPDCheckTable> ReferenceCheckTables() {
  std::vector<TPDCheckTable> tables;
  TReferentCollection* collection = CollectionByRefNo(kCheckTablesRefNo);
  if (collection == nullptr) return tables;
  for (int32_t i = 0; i < collection->GetCount(); ++i) {
    auto* table = ObjectAs<TCheckTable>(static_cast<TObject*>(collection->Item(i)));
    if (table == nullptr) continue;
    TPDCheckTable entry;
    entry.Ident = table->GetIdent();
    entry.Name = table->FName.empty() ? table->FTableName.Value() : table->FName;
    if (TCheckTableFields* fields = table->GetFields())
      for (int32_t f = 0; f < fields->GetCount(); ++f)
        if (auto* field = ObjectAs<TCheckTableField>(static_cast<TObject*>(fields->GetItem(f))))
          entry.Fields.push_back({field->FFieldName.Value(), field->FDesc.Value()});
    tables.push_back(std::move(entry));
  }
  return tables;
}

void InitPrintHooks() {
  // The printer's control codes of the working folder, read once; a bad
  // named code stops the start-up.
  LoadPrinterCodes();
  RegisterReceiptDataSources();
  InstallPrintRefPaths();
  // The layouts' check-table fields take their captions and descriptions from the reference data.
  CheckTablesHook.Set(&ReferenceCheckTables);
  // A layout that does not read shows why before it opens empty.
  LayoutLoadErrorHook.Set([](const std::string& message) { QueryDlgEx(message, mtError, {Translate("&OK")}, 0, 0); });
  MemoOutputTextHook.Set(&ConvertPrinterText);
  PrintManagerRestaurantHook.Set([] { return std::max(CurrentRestaurantIdent(), 0); });
  ReportSystemParamsHook.Set([] {
    TReportSystemParams params;
    params.MainLcid = ParameterValue(kParamMainLocale);
    params.AltLcid = ParameterValue(kParamAltLocale);
    params.MainCharset = ParameterValue(kParamMainCharset);
    params.AltCharset = ParameterValue(kParamAltCharset);
    params.CodePrefix = ParameterValue(kParamCodePrefix);
    return params;
  });
  // Previews without a real check print the sample check drawn from the reference data.
  PrintSampleCheckHook.Set(&SampleCheckForPrint);
  // Scripts in the manager see that sample order as their current order.
  script::SampleOrderHook.Set(&SampleOrderForScripts);
  SampleUserRestaurantHook.Set(&CurrentRestaurantIdent);
  PreviewFontFaceHook.Set([] { return GetParameterStringValue(kParamPreviewFontFace, {}); });
  ReportRestaurantCodeHook.Set([]() -> std::optional<int32_t> {
    const int32_t ident = CurrentRestaurantIdent();
    if (ident < 0) return std::nullopt;
    TVQ7Restaurant* restaurant = RefItemOf<TVQ7Restaurant>(kRestaurantsRefNo, ident);
    return restaurant ? std::optional<int32_t>(restaurant->GetCode()) : std::nullopt;
  });
  // Graphic receipt layouts print the manager's restaurant; none gives empty texts.
  GraphMaketRestaurantHook.Set([]() -> std::optional<TGraphMaketRestaurant> {
    const int32_t ident = CurrentRestaurantIdent();
    TVQ7Restaurant* restaurant = ident < 0 ? nullptr : RefItemOf<TVQ7Restaurant>(kRestaurantsRefNo, ident);
    if (!restaurant) return std::nullopt;
    return TGraphMaketRestaurant{restaurant->FAddress.Value(), restaurant->GetName(), restaurant->GetCode()};
  });
  RegisterReportFunctions();
  RegisterQRCodeObject();
  RegisterQRCodeScriptFunctions();
  RegisterGraphScriptEngine();
  ReportDataCallbacksHook.Set([](const std::string& maketName) -> std::optional<TReportDataCallbacks> {
    TReportDataCallbacks c;
    c.ItemByNumber = [](const std::string& col, int32_t number) -> std::optional<TReportItem> {
      if (SameText(col, "RefItemClasses")) {
        TAllReferences* all = AllReferences();
        if (!all || number < 0 || number >= all->Count()) return std::nullopt;
        TReferentCollection* collection = all->GetCollection(number);
        TClass cls = collection ? collection->GetItemClass() : nullptr;
        if (!cls) return std::nullopt;
        return TReportItem{.Class = cls, .Name = cls->ClassName()};
      }
      TReferentCollection* collection = FindCollectionByName(col, true, false);
      TReferentItem* item = collection ? FindItem(collection, number, false) : nullptr;
      if (!item) return std::nullopt;
      return TReportItem{.Object = item, .Name = item->GetName()};
    };
    c.ItemByCode = [](const std::string& col, int32_t code) -> std::optional<TReportItem> {
      TReferentCollection* collection = FindCollectionByName(col, true, false);
      TReferentItem* item = collection ? FindItemByCodeInCollection(collection, code, false) : nullptr;
      if (!item) return std::nullopt;
      return TReportItem{.Object = item, .Name = item->GetName()};
    };
    c.VariableValue = [maketName](const std::string& name, std::string& value) {
      for (const char* known : {"RestaurantAddr", "RestaurantName", "RestaurantCode", "MaketName"})
        if (SameText(name, known)) return GraphGetVariable(known, maketName, 1, value);
      return false;
    };
    return c;
  });
}

}  // namespace vq
