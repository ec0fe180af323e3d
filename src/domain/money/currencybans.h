// Items that ban currencies: a visual named item with a list of the
// currencies (collection 52) it may not be paid with, each ban with its kind,
// and a department code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "domain/halls/visualitems.h"
#include "refs/items/refcollection.h"
#include "refs/storage/dataprovider.h"

namespace vq {

inline constexpr int32_t kCurrenciesRefNo = 52;

// One ban; its ident is the ident of the banned currency.
class TCurrencyBan : public TIntegerID {
  VQ_OBJECT(TCurrencyBan, TIntegerID)

 public:
  explicit TCurrencyBan(int32_t ident = 0) : TIntegerID(ident) {}
  TCurrencyBanType FBanType = cbtUnknown;
  int32_t FItemIdent = 0;
};

// The bans of one item, sorted by currency ident; stored in a nested table
// keyed by CURRENCY under the parent field ITEMIDENT.
class TCurrencyBans : public TFieldedSortCollection {
  VQ_OBJECT(TCurrencyBans, TFieldedSortCollection)

 public:
  TCurrencyBans();
  std::string GetFieldName(std::string_view propName) const override;
  using TBCollection::Find;
  TCurrencyBan* Find(int32_t currency) { return static_cast<TCurrencyBan*>(FindItem(currency)); }
};

class TCustomCurrenciesBannedItem : public TCustomVisualNamedClassifierItem {
  VQ_OBJECT(TCustomCurrenciesBannedItem, TCustomVisualNamedClassifierItem)

 public:
  TCustomCurrenciesBannedItem();
  explicit TCustomCurrenciesBannedItem(int32_t ident);
  ~TCustomCurrenciesBannedItem() override;

  TCurrencyBans* GetBans() const { return bans_.get(); }
  // A copy of value's bans.
  void SetBans(TCurrencyBans* value);
  // No ban of the currency.
  bool GetCurrencyAllowed(int32_t currency) const;
  // True removes the ban; false adds one of the class's ban type.
  void SetCurrencyAllowed(int32_t currency, bool allowed);
  virtual bool IsCurrencySuitable(int32_t currency) { return IsCurrencyAllowed(currency); }
  // The kind of ban this class puts.
  virtual TCurrencyBanType GetBanType() const { return cbtUnknown; }
  virtual bool IsCurrencyAllowed(int32_t currency) { return true; }
  // 5069 outside 0..99; the old value stays.
  void SetDepartCode(int32_t value);
  int32_t GetDepartCode() const { return FDepartCode; }

  int32_t FDepartCode = 0;

 private:
  std::unique_ptr<TCurrencyBans> bans_;
};

// Stores the nested Bans of its items in the table CurrenciesBans.
class TCurrenciesBannedItems : public TReferentCollection {
  VQ_OBJECT(TCurrenciesBannedItems, TReferentCollection)

 public:
  using TReferentCollection::TReferentCollection;
  // "CurrenciesBans" for Bans.
  static std::string NestedTableName(std::string_view propName);
};

}  // namespace vq
