#include "domain/money/currencybans.h"

#include "domain/model/domainerrors.h"
#include "rtl/sysutils.h"

namespace vq {

VQ_BEGIN_CLASS(TCurrencyBan)
VQ_PROP(BanType, &Self::FBanType, &Self::FBanType);
VQ_PROP(ItemIdent, &Self::FItemIdent, &Self::FItemIdent);
VQ_END_CLASS

TCurrencyBans::TCurrencyBans() : TFieldedSortCollection(TCurrencyBan::StaticClass(), 2, 2) {}

std::string TCurrencyBans::GetFieldName(std::string_view propName) const {
  if (SameText(propName, "Ident")) return "CURRENCY";
  if (SameText(propName, "ItemIdent")) return "ITEMIDENT";
  return inherited::GetFieldName(propName);
}

VQ_BEGIN_CLASS(TCurrencyBans)
VQ_END_CLASS

TCustomCurrenciesBannedItem::TCustomCurrenciesBannedItem() : bans_(std::make_unique<TCurrencyBans>()) {}
TCustomCurrenciesBannedItem::TCustomCurrenciesBannedItem(int32_t ident)
    : TCustomVisualNamedClassifierItem(ident), bans_(std::make_unique<TCurrencyBans>()) {}
TCustomCurrenciesBannedItem::~TCustomCurrenciesBannedItem() = default;

void TCustomCurrenciesBannedItem::SetBans(TCurrencyBans* value) {
  if (value != bans_.get()) bans_->Assign(value);
}

bool TCustomCurrenciesBannedItem::GetCurrencyAllowed(int32_t currency) const {
  return bans_->Find(currency) == nullptr;
}

void TCustomCurrenciesBannedItem::SetCurrencyAllowed(int32_t currency, bool allowed) {
  TCurrencyBan* ban = bans_->Find(currency);
  if (allowed) {
    if (ban) bans_->DeleteAndFree(ban);
    return;
  }
  if (ban) return;
  auto* fresh = static_cast<TCurrencyBan*>(bans_->CreateItem(currency));
  fresh->FBanType = GetBanType();
  fresh->FItemIdent = Ident;
}

void TCustomCurrenciesBannedItem::SetDepartCode(int32_t value) {
  if (value < 0 || value > 99) ProcessErrorDescr(eValueOutOfRange, {0, 99});
  FDepartCode = value;
}

VQ_BEGIN_CLASS(TCustomCurrenciesBannedItem)
VQ_PROP(Bans, &Self::GetBans, &Self::SetBans);
VQ_END_CLASS

std::string TCurrenciesBannedItems::NestedTableName(std::string_view propName) {
  return SameText(propName, "Bans") ? "CurrenciesBans" : std::string();
}

VQ_BEGIN_CLASS(TCurrenciesBannedItems)
VQ_END_CLASS

}  // namespace vq
