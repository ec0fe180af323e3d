#include "domain/meta/reftablelist.h"

#include "refs/items/refregistry.h"

namespace vq {

void TRefTable::ApplyToCollection() {
  TReferentCollection* c = CollectionByRefNo(Ident);
  if (c == nullptr) return;
  c->ApplyTableSettings({.DeletionForbidden = FNoDeletion != 0,
                         .ViewRight = FSelectAct,
                         .UpdateRight = FUpdateAct,
                         .ChildRight = FChildAct,
                         .DeleteRight = FDeleteAct,
                         .XMLExport = FXMLExport != 0,
                         .XMLMask = FXMLMask});
}

void TRefTable::EndEdit(bool changed) {
  inherited::EndEdit(changed);
  // While the list loads, EndLoading applies every item once at the end.
  if (Collection && Collection->IsLoaded()) ApplyToCollection();
}

VQ_BEGIN_CLASS(TRefTable)
VQ_PROP(Name, &Self::FName, &Self::FName);
VQ_PROP(TableName, &Self::FTableName, &Self::FTableName);
VQ_PROP(Generator, &Self::FGenerator, &Self::FGenerator);
VQ_PROP(TradeObj, &Self::FTradeObj, &Self::FTradeObj);
VQ_PROP(NoDeletion, &Self::FNoDeletion, &Self::FNoDeletion);
VQ_PROP(SelectAct, &Self::FSelectAct, &Self::FSelectAct);
VQ_PROP(UpdateAct, &Self::FUpdateAct, &Self::FUpdateAct);
VQ_PROP(DeleteAct, &Self::FDeleteAct, &Self::FDeleteAct);
VQ_PROP(ChildAct, &Self::FChildAct, &Self::FChildAct);
VQ_PROP(XMLMask, &Self::FXMLMask, &Self::FXMLMask);
VQ_PROP(XMLExport, &Self::FXMLExport, &Self::FXMLExport);
VQ_END_CLASS

TRefTables::TRefTables() : TReferentCollection(TRefTable::StaticClass(), 128, 64) {}

void TRefTables::EndLoading(int mode) {
  inherited::EndLoading(mode);
  ApplyAll();
}

void TRefTables::ApplyAll() {
  for (int32_t i = 0; i < GetCount(); ++i) static_cast<TRefTable*>(GetItem(i))->ApplyToCollection();
}

VQ_BEGIN_CLASS(TRefTables)
VQ_END_CLASS

}  // namespace vq
