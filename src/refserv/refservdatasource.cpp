#include "refserv/refservdatasource.h"

#include <memory>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/values/varrecut.h"
#include "domain/model/itemsof.h"
#include "domain/periphery/receipts.h"
#include "print/data/receiptds.h"
#include "print/data/vq7ds.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/refservfuncs.h"
#include "refserv/refservlogin.h"
#include "rtl/varrec.h"

namespace vq {

namespace {

// The caller may read the collection, as its manager station would test it.
void CheckViewRight(const TServerUser& user, int32_t refNo) {
  TReferentCollection* collection = CollectionByRefNo(refNo);
  if (collection == nullptr || !SessionUserHasPrivilege(collection->GetViewRight()))
    ProcessErrorDescr(eNoViewRight, {TVarRec(user.Name), TVarRec(collection != nullptr ? collection->GetCollectionName()
                                                                                       : std::to_string(refNo))});
}

void BuildDataSource(const TArrayOfConst& args, TArrayOfConst& results) {
  const TServerUser user = SessionUser();
  if (args.size() != 3 || args[0].VType != vtInteger || args[1].VType != vtBoolean || args[2].VType != vtBoolean)
    ProcessErrorDescr(eBadRequest, {TVarRec(std::string(kRefBuildDataSource))});
  CheckViewRight(user, kMaketsRefNo);
  CheckViewRight(user, kDocumentsRefNo);
  const int32_t ident = GetConstArgInt(args, 0, 0);
  const auto* layout = RefItemOf<TMaket>(kMaketsRefNo, ident);
  if (layout == nullptr)
    ProcessErrorDescr(eNoEmployee, {TVarRec(std::string(kRefBuildDataSource)), TVarRec("layout"), TVarRec(ident)});
  results = {TVarRec(BuildReportDataSourceText(*layout, GetConstArgBool(args, 2, false)))};
}

}  // namespace

std::string BuildReportDataSourceText(const TMaket& layout, bool sampleRows) {
  const TVQ7Document* document = layout.GetDocumentItem();
  if (document == nullptr || !document->FIsReport) return {};
  // The class comes from the server's own document, never from the caller.
  TClass cls = GetClass(document->FDataSourceName);
  if (cls == nullptr || !cls->InheritsFrom(TReportDataSource::StaticClass()) || !cls->CanCreateOwned()) return {};
  std::unique_ptr<TReportDataSource> source(static_cast<TReportDataSource*>(cls->CreateOwned(nullptr)));
  source->Document = document->GetIdent();
  source->DefineDataSets();
  if (sampleRows) source->MakeSampleData();
  return source->SaveToString();
}

void RegisterDataSourceFunctions() {
  RegisterPDDataClasses();
  RegisterReceiptDataSources();
  RegisterOwnServerFunction(kRefBuildDataSource, BuildDataSource);
}

}  // namespace vq
