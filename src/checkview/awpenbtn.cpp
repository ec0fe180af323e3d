#include "checkview/awpenbtn.h"

#include "check/printchecks.h"
#include "domain/staff/awards.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"

namespace vq {

namespace {

constexpr std::int32_t kNoColor = 0x1FFFFFFF;

}  // namespace

bool TVwAwardPenaltyBtnLine::Suitable(TObject* obj) const { return ObjectAs<TAwardsPenaltiesItem>(obj) != nullptr; }

void TVwAwardPenaltyBtnLine::GetColors(const std::string& FieldName, bool Selected, TVwColors& Colors) {
  TVwCheckItem::GetColors(FieldName, Selected, Colors);
  const auto split = FieldName.find(';');
  if (!Item || split == std::string::npos) return;
  const TPropInfo* value = Item->ClassType()->FindProperty(FieldName.substr(0, split));
  const TPropInfo* limit = Item->ClassType()->FindProperty(FieldName.substr(split + 1));
  if (!value || !limit) return;
  const int64_t b = GetInt64Prop(Item, limit);
  if (b == 0) {
    Colors.Color = kNoColor;
    return;
  }
  const int64_t p = GetInt64Prop(Item, value) * 100 / b;
  Colors.Color = p < 30 ? kBelow30Color : p < 90 ? kBelow90Color : kReachedColor;
}

bool TVwAwardPenaltyBtnLine::IsFieldAllowed(const std::string& FieldName) {
  if (FieldName.find(';') == std::string::npos) return TVwCheckItem::IsFieldAllowed(FieldName);
  auto* item = ObjectAs<TAwardsPenaltiesItem>(Item);
  TReferentCollection* coll = item && item->Sifr != 0 ? CollectionByRefNo(kAwardsPenaltiesTypesRefNo) : nullptr;
  auto* type = coll ? ObjectAs<TAwardsPenaltiesType>(coll->FindItem(item->Sifr)) : nullptr;
  return type && type->FShowProgressBar;
}

VQ_BEGIN_CLASS(TVwAwardPenaltyBtnLine)
VQ_END_CLASS

}  // namespace vq
