// TSQLCollectionRW: the bulk read of a reference collection from its SQL
// table, and the conversion of one result row into one item that the item
// save/load interface reuses. Stateless: every operation is a class operation
// given the link of the alias that holds the table. Two process-wide slots
// take the stores of what items keep outside their row (collection-valued
// and custom properties).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "localdb/base/dataset.h"
#include "localdb/refsql/dblink.h"
#include "localdb/refsql/sqlrwqueries.h"
#include "rtl/intf.h"

namespace vq {

class TReferentCollection;
class TReferentItem;
class TLoadIf;
class IRefsChangeLogger;

// A table that holds values of a collection's items outside their own row:
// its name, an extra key column with its fixed value (none when the column
// is empty) and the column that names the owning item.
struct TExtraTableInfo {
  std::string Table;
  std::optional<std::int32_t> KeyValue;
  std::string KeyColumn;
  std::string LinkColumn;
};
using TExtraTablesVisitor = std::function<void(const TExtraTableInfo&)>;

// A store of item values kept in other tables. The target of a load or save
// is a reference collection (every item) or one reference item; any other
// object is left alone.
class IExtraPropsSaveLoad : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{3B06F257-E09D-4435-8701-9505F3BD9A82}");
  virtual void loadItemProps(const TdbLink& link, TObject* target) = 0;
  virtual void saveItemProps(const TdbLink& link, TObject* target) = 0;
  // Reports the extra tables that hold data of the collection's items.
  virtual void describeTables(TReferentCollection* collection, const TExtraTablesVisitor& visitor) = 0;
  virtual IPtr<IRefsChangeLogger> getChangeLogger() = 0;
  virtual void setChangeLogger(IPtr<IRefsChangeLogger> logger) = 0;

 protected:
  ~IExtraPropsSaveLoad() = default;
};
using ISQLItemPropsStorePtr = IPtr<IExtraPropsSaveLoad>;

// Sets an item's loading flag for a scope and puts the old state back.
class TItemLoadingScope {
 public:
  explicit TItemLoadingScope(TReferentItem* item);
  ~TItemLoadingScope();
  TItemLoadingScope(const TItemLoadingScope&) = delete;
  TItemLoadingScope& operator=(const TItemLoadingScope&) = delete;

 private:
  TReferentItem* item_;
  bool was_;
};

// The items a store's load or save target stands for: every item of a
// reference collection, or the one reference item; nothing for any other object.
void ForEachTargetItem(TObject* target, const std::function<void(TReferentItem*)>& f);

// Slot 0: collection-valued properties; slot 1: custom properties.
inline constexpr int kCollectionPropsSlot = 0;
inline constexpr int kCustomPropsSlot = 1;
inline constexpr int kItemPropsSlots = 2;
void SetSQLItemPropsStore(int slot, ISQLItemPropsStorePtr store);
ISQLItemPropsStorePtr GetSQLItemPropsStore(int slot);

// One published property paired with the result column of the same name.
struct TSQLColumnMapEntry {
  const TPropInfo* Prop = nullptr;
  int Column = 0;
  TFieldType Type = TFieldType::ftUnknown;
};
using TSQLColumnMap = std::vector<TSQLColumnMapEntry>;

class TSQLCollectionRW {
 public:
  // False when the collection is not a reference collection (nothing done).
  // Failures restore the data version, are traced (33) and propagate.
  static bool loadCollection(const TdbLink& link, TReferentCollection* collection, bool withRecordStamps,
                             TLoadIf* condition);
  // Sets the item from the current row of an open data set.
  static void loadItemFromDataSet(const TdbLink& link, TReferentItem* item, IRefsChangeLogger* logger,
                                  const TSQLColumnMap& map, TDataSet& data);
  static void loadObjectFromDataSet(TObject* object, IRefsChangeLogger* logger, std::string_view prefix,
                                    const TSQLColumnMap& map, TDataSet& data);
  static TSQLColumnMap makeColumnMap(TClass itemClass, TDataSet& data);
  // The row's "DATABASEITEMID"; false when the set has no such column or the
  // value is no integer.
  static bool readRowIdent(TDataSet& data, std::int32_t& ident);
  // True with deleted set when the set has a DBSTATUS column.
  static bool isRowDeleted(TDataSet& data, bool& deleted);
  // The item of the current row (found or made); null when the ident check
  // skips the row. existed tells whether the item was there before.
  static TReferentItem* loadItemFromData(TReferentCollection* collection, TDataSet& data, bool& existed);
  // The stored properties (with a setter, or of a class type) that have a
  // column of the same name.
  static TSQLPropMap storedPropertyMap(TClass itemClass, const TFieldDefs& columns);
  // Runs the column probe of the collection's table (no row, every column
  // with its type), adds the blob columns that are no property to the
  // collection's blob names and prepares the item class's statements.
  static void probeAndPrepare(const TdbLink& link, TReferentCollection* collection);
  // Registers the default templates of the collection's table when its item
  // class has none.
  static void ensureTemplates(TReferentCollection* collection, bool withRecordStamps);
};

}  // namespace vq
