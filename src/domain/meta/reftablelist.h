// The per-collection settings the server keeps (collection 102, REFTABLES):
// one item per collection number with its caption, generator, deletion
// switch, rights and XML export settings, copied onto the live collection
// whenever an item arrives and once after the whole list has loaded.
#pragma once

#include <cstdint>
#include <string>

#include "refs/items/refcollection.h"

namespace vq {

inline constexpr int32_t kRefTablesRefNo = 102;

// The settings of the collection whose number is the item's ident.
class TRefTable : public TReferentItem {
  VQ_OBJECT(TRefTable, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  // Copies deletion switch, rights and XML settings onto the collection of
  // the item's ident; nothing when no collection has that number. The
  // generator number is kept on the item: collections draw their idents
  // from their provider, which knows its own generator.
  void ApplyToCollection();
  // After an item arrives in a loaded list its settings apply at once.
  void EndEdit(bool changed) override;

  std::string FName;
  std::string FTableName;
  int32_t FGenerator = 0;
  int32_t FTradeObj = 0;
  int32_t FNoDeletion = 0;
  int32_t FSelectAct = 0;
  int32_t FUpdateAct = 0;
  int32_t FDeleteAct = 0;
  int32_t FChildAct = 0;
  std::string FXMLMask;
  int32_t FXMLExport = 0;
};

class TRefTables : public TReferentCollection {
  VQ_OBJECT(TRefTables, TReferentCollection)

 public:
  TRefTables();
  // Applies every item once the whole list has arrived.
  void EndLoading(int mode) override;
  void ApplyAll();
};

}  // namespace vq
