// TSQLCustomPropertyData: the store of item data that is not a column of the
// item's own table, for five item classes: the module configurations and
// their parameter values of cash groups and cash stations, the logged
// property names of class infos, the labels of guest types and the
// user-editable texts of operations. List-like data is saved by marking the
// item's rows deleted and then reusing them lowest ROWID first before
// inserting more, so the tables do not grow with every save. Values are
// always bound. Runs on the thread that loads or saves the items.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "localdb/refsql/sqlcolrw.h"
#include "rtl/classes.h"

namespace vq {

class TClassInfoItem;
class TGuestsType;
class TReferentItem;
class TVQ7Operation;

VQ_DECLARE_EXCEPTION(ESQLCustPrpException, Exception);

class TSQLCustomPropertyData : public TInterfacedObject, public IExtraPropsSaveLoad {
  VQ_OBJECT(TSQLCustomPropertyData, TInterfacedObject)

 public:
  void loadItemProps(const TdbLink& link, TObject* target) override;
  void saveItemProps(const TdbLink& link, TObject* target) override;
  void describeTables(TReferentCollection* collection, const TExtraTablesVisitor& visitor) override;
  IPtr<IRefsChangeLogger> getChangeLogger() override;
  void setChangeLogger(IPtr<IRefsChangeLogger> logger) override;

  // Whether the item class keeps data in this store.
  static bool Serves(TClass itemClass);

 private:
  void LoadItem(const TdbLink& link, TReferentItem* item);
  void SaveItem(const TdbLink& link, TReferentItem* item);
  void loadItemCashConfigPrp(const TdbLink& link, TReferentItem* item);
  void loadItemCashParamsPrp(const TdbLink& link, TReferentItem* item);
  void saveItemCashConfig(const TdbLink& link, TReferentItem* item);
  void loadClassInfoLogProps(const TdbLink& link, TClassInfoItem* info);
  void saveClassInfoLogProps(const TdbLink& link, TClassInfoItem* info);
  void loadGuestsTypeLabels(const TdbLink& link, TGuestsType* type);
  void saveGuestsTypeLabels(const TdbLink& link, TGuestsType* type);
  void loadOperationUserData(const TdbLink& link, TVQ7Operation* operation);
  void saveOperationUserData(const TdbLink& link, TVQ7Operation* operation);
  IRefsChangeLogger* Logger();

  std::mutex lock_;
  IPtr<IRefsChangeLogger> logger_;
};

// "CREATE TABLE IF NOT EXISTS" of the store's five tables (CASHCONFIG,
// CASHPARAMS, CLASSINFOLOGPROPS, GUESTSTYPELABELS, OPERATIONSUSERDATA), for
// the schema of a references database.
std::vector<std::string> CustomPropertyTablesDDL();

// Places the store into the custom-properties slot of the SQL item
// save/load (idempotent); the previous occupant is answered.
IPtr<IExtraPropsSaveLoad> InstallSQLCustomPropsStore();

}  // namespace vq
