#include "script/scripttypes.h"

#include <cmath>
#include <limits>

#include "check/custprops.h"
#include "domain/settings/parameters.h"
#include "domain/stations/devices.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"

namespace vq::script {

namespace {
constexpr int32_t kHallPlansRefNo = 56;
}

std::string TVQ7HallInfo::GetName() const { return GetItemDisplayNameByRefNo(kHallPlansRefNo, FIdent); }

int32_t TVQ7HallInfo::GetLoadPercent() const {
  const int64_t scaled = int64_t(FGuestCount) * 10000;
  if (scaled > std::numeric_limits<int32_t>::max() || scaled < std::numeric_limits<int32_t>::min())
    throw EIntOverflow("Integer overflow");
  return FMaxGuests > 0 ? int32_t(scaled / FMaxGuests) : int32_t(scaled);
}

std::string TVQ7Parameters::StringValue(int32_t ident) { return GetParameterStringValue(ident, ""); }
bool TVQ7Parameters::BooleanValue(int32_t ident) { return GetParamBool(ident, false); }
int32_t TVQ7Parameters::IntegerValue(int32_t ident) { return GetParameterShortValue(ident, 0); }

VQ_BEGIN_CLASS(TVQCardInfo)
VQ_PROP(CardCode, &Self::FCardCode, &Self::FCardCode);
VQ_PROP(VQInterface, &Self::FVQInterface, &Self::FVQInterface);
VQ_PROP(InterfaceType, &Self::FInterfaceType, &Self::FInterfaceType);
VQ_PROP(ProtocolVersion, &Self::FProtocolVersion, &Self::FProtocolVersion);
VQ_PROP(Dish, &Self::FDish, &Self::FDish);
VQ_PROP(Modifier, &Self::FModifier, &Self::FModifier);
VQ_PROP(Discount, &Self::FDiscount, &Self::FDiscount);
VQ_PROP(Bonus, &Self::FBonus, &Self::FBonus);
VQ_PROP(Currency, &Self::FCurrency, &Self::FCurrency);
VQ_PROP(Employee, &Self::FEmployee, &Self::FEmployee);
VQ_PROP(Consumator, &Self::FConsumator, &Self::FConsumator);
VQ_PROP(FunctionKey, &Self::FFunctionKey, &Self::FFunctionKey);
VQ_PROP(ObjectGroup, &Self::FObjectGroup, &Self::FObjectGroup);
VQ_PROP_T(Holder, TypeInfo_ShortString(), &Self::FHolder, &Self::FHolder);
VQ_PROP(ServerError, &Self::FServerError, &Self::FServerError);
VQ_PROP_T(ServerErrorText, TypeInfo_ShortString(), &Self::FServerErrorText, &Self::FServerErrorText);
VQ_PROP(NeedMan, &Self::FNeedMan, &Self::FNeedMan);
VQ_PROP(MaxSum, &Self::FMaxSum, &Self::FMaxSum);
VQ_PROP(Amount, &Self::FAmount, &Self::FAmount);
VQ_PROP(MaxDisc, &Self::FMaxDisc, &Self::FMaxDisc);
VQ_PROP(MaxReserved1, &Self::FMaxReserved1, &Self::FMaxReserved1);
VQ_PROP(MaxReserved2, &Self::FMaxReserved2, &Self::FMaxReserved2);
VQ_PROP(Sex, &Self::FSex, &Self::FSex);
VQ_PROP(ExpDate, &Self::FExpDate, &Self::FExpDate);
VQ_PROP(AccountIdent, &Self::FAccountIdent, &Self::FAccountIdent);
VQ_PROP(TransactionID, &Self::FTransactionID, &Self::FTransactionID);
VQ_PROP(Options, &Self::FOptions, &Self::FOptions);
VQ_PROP_T(CardAddInfo, TypeInfo_ShortString(), &Self::FCardAddInfo, &Self::FCardAddInfo);
VQ_PROP(UnpayCode, &Self::FUnpayCode, &Self::FUnpayCode);
VQ_PROP(MaxSum2, &Self::FMaxSum2, &Self::FMaxSum2);
VQ_PROP(MaxSum3, &Self::FMaxSum3, &Self::FMaxSum3);
VQ_PROP(MaxSum4, &Self::FMaxSum4, &Self::FMaxSum4);
VQ_PROP(MaxSum5, &Self::FMaxSum5, &Self::FMaxSum5);
VQ_PROP(MaxSum6, &Self::FMaxSum6, &Self::FMaxSum6);
VQ_PROP(MaxSum7, &Self::FMaxSum7, &Self::FMaxSum7);
VQ_PROP(MaxSum8, &Self::FMaxSum8, &Self::FMaxSum8);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCashUser)
VQ_PROP(Ident, &Self::FIdent, nullptr);
VQ_PROP(Name, &Self::FName, nullptr);
VQ_END_CLASS

VQ_BEGIN_CLASS(TVQ7HallInfo)
VQ_PROP(Ident, &Self::FIdent, nullptr);
VQ_PROP(Name, &Self::GetName, nullptr);
VQ_PROP(OrderCount, &Self::FOrderCount, nullptr);
VQ_PROP(GuestCount, &Self::FGuestCount, nullptr);
VQ_PROP(MaxGuests, &Self::FMaxGuests, nullptr);
VQ_PROP(LoadPercent, &Self::GetLoadPercent, nullptr);
VQ_END_CLASS

VQ_BEGIN_CLASS(TVQ7HallInfos)
VQ_END_CLASS

VQ_BEGIN_CLASS(TVQ7Parameters)
VQ_END_CLASS

TCustomPropsCopy::TCustomPropsCopy() : props_(std::make_unique<TCustomProps>()) {}

TCustomPropsCopy::TCustomPropsCopy(TCustomProps* props)
    : props_(props != nullptr ? std::make_unique<TCustomProps>(props->SaveToString())
                              : std::make_unique<TCustomProps>()) {}

TCustomPropsCopy::TCustomPropsCopy(const TCustomPropsCopy& other) : TCustomPropsCopy(other.props_.get()) {}

TCustomPropsCopy& TCustomPropsCopy::operator=(const TCustomPropsCopy& other) {
  if (this != &other) props_->LoadFromString(other.props_->SaveToString());
  return *this;
}

TCustomPropsCopy::~TCustomPropsCopy() = default;

int32_t TVisitOrderProps::ReservMinutes() const {
  // In whole milliseconds first, so that 59 min 31 s plus 29 s is exactly an hour.
  const double ms = std::round((ReservEndTime - StartTime) * 86400000.0);
  constexpr double kLimit = 60000.0 * 4294967296.0;
  if (!(ms > -kLimit && ms < kLimit)) throw ERangeError("Range check error");
  const int64_t minutes = (int64_t(ms) + 29000) / 60000;
  if (minutes < std::numeric_limits<int32_t>::min() || minutes > std::numeric_limits<int32_t>::max())
    throw ERangeError("Range check error");
  return int32_t(minutes);
}

VQ_BEGIN_CLASS(TVisitOrderInfo)
VQ_PROP(GuestTypeID, &Self::GetGuestTypeID, &Self::SetGuestTypeID);
VQ_PROP(GuestCnt, &Self::GetGuestCnt, &Self::SetGuestCnt);
VQ_PROP(PersistentComment, &Self::GetPersistentComment, &Self::SetPersistentComment);
VQ_PROP(NonPersistentComment, &Self::GetNonPersistentComment, &Self::SetNonPersistentComment);
VQ_PROP(StartTime, &Self::GetStartTime, &Self::SetStartTime);
VQ_PROP(ReservDuration, &Self::GetReservDuration, &Self::SetReservDuration);
VQ_PROP(Holder, &Self::GetHolder, &Self::SetHolder);
VQ_PROP(MainWaiterID, &Self::GetMainWaiterID, &Self::SetMainWaiterID);
VQ_PROP(TableID, &Self::GetTableID, &Self::SetTableID);
VQ_PROP(OrderCategoryID, &Self::GetOrderCategoryID, &Self::SetOrderCategoryID);
VQ_PROP(OrderTypeID, &Self::GetOrderTypeID, &Self::SetOrderTypeID);
VQ_PROP(PromoCode, &Self::GetPromoCode, &Self::SetPromoCode);
VQ_PROP(CustomProps, &Self::GetCustomProps, nullptr);
VQ_END_CLASS

}  // namespace vq::script
