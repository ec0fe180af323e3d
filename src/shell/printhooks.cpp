#include "shell/printhooks.h"

#include <algorithm>
#include <optional>

#include "domain/itemsof.h"
#include "domain/olapfields.h"
#include "domain/olapitems.h"
#include "domain/parameters.h"
#include "domain/restaurants.h"
#include "print/data/receiptds.h"
#include "print/data/vq7ds.h"
#include "print/pdmain.h"
#include "print/pdtrans.h"
#include "print/refpaths/refpaths.h"
#include "refs/refcollection.h"
#include "refs/refregistry.h"
#include "shell/currentrest.h"

namespace vq {

namespace {

// The locales, charsets and code prefix a layout run formats with.
constexpr int32_t kParamMainLocale = 4;
constexpr int32_t kParamAltLocale = 5;
constexpr int32_t kParamMainCharset = 82;
constexpr int32_t kParamAltCharset = 83;
constexpr int32_t kParamCodePrefix = 108;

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
  RegisterReceiptDataSources();
  InstallPrintRefPaths();
  // The layouts' check-table fields take their captions and descriptions from the reference data.
  CheckTablesHook.Set(&ReferenceCheckTables);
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
  ReportRestaurantCodeHook.Set([]() -> std::optional<int32_t> {
    const int32_t ident = CurrentRestaurantIdent();
    if (ident < 0) return std::nullopt;
    TVQ7Restaurant* restaurant = RefItemOf<TVQ7Restaurant>(kRestaurantsRefNo, ident);
    return restaurant ? std::optional<int32_t>(restaurant->GetCode()) : std::nullopt;
  });
}

}  // namespace vq
