// TSQLSortCollectionProp: the store of collection-valued properties (a
// published property whose value is a small fielded collection) in a table
// of their own, one row per element, linked to the owning item by a parent
// column. Statements are built once per owning class and property from the
// names the collections map; a save marks every stored element of the item
// deleted, then updates or inserts the present ones, so rows of removed
// elements stay behind with DBSTATUS -1. Runs on the thread that loads or
// saves the owning items; the prepared set has its own lock, held around
// no call out.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "localdb/refsql/sqlcolrw.h"
#include "rtl/classes.h"
#include "rtl/stringlist.h"

namespace vq {

class TFieldedSortCollection;
class TReferentItem;

class TSQLSortCollectionProp : public TInterfacedObject, public IExtraPropsSaveLoad {
  VQ_OBJECT(TSQLSortCollectionProp, TInterfacedObject)

 public:
  TSQLSortCollectionProp();
  ~TSQLSortCollectionProp() override;

  void loadItemProps(const TdbLink& link, TObject* target) override;
  void saveItemProps(const TdbLink& link, TObject* target) override;
  void describeTables(TReferentCollection* collection, const TExtraTablesVisitor& visitor) override;
  IPtr<IRefsChangeLogger> getChangeLogger() override;
  void setChangeLogger(IPtr<IRefsChangeLogger> logger) override;

  // The published class-typed properties of an item class that can be read
  // and written: those whose value is a fielded collection are stored here.
  static std::vector<const TPropInfo*> CollectionProperties(TClass itemClass);

  // Builds and registers the statements of the element class of one
  // property (the owner must be a reference collection).
  static void prepareCollQueries(TObject* owner, TFieldedSortCollection* elements, const std::string& propName);

 private:
  struct TPrepared {
    TClass ElementClass = nullptr;
    TStringList Select, Delete;
  };
  // The statements of the property, prepared (with a column probe run for
  // ownerIdent) before their first use.
  std::shared_ptr<const TPrepared> loadItemCustomProps(const TdbLink& link, TReferentItem* item,
                                                       TFieldedSortCollection* elements, const TPropInfo* prop);
  // CollectionProperties, kept per class.
  std::vector<const TPropInfo*> PropsOf(TClass itemClass);
  void LoadItem(const TdbLink& link, TReferentItem* item);
  void SaveItem(const TdbLink& link, TReferentItem* item);

  // Held around no call out: loads take it under the database's lock.
  std::mutex lock_;
  IPtr<IRefsChangeLogger> logger_;
  std::map<std::string, std::shared_ptr<const TPrepared>> prepared_;
  std::map<TClass, std::vector<const TPropInfo*>> classProps_;
};

// Places the store into its slot of the SQL item save/load (idempotent).
void InstallSQLCollectionPropsStore();

}  // namespace vq
