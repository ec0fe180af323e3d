#include "check/midserver.h"

#include <algorithm>

#include "core/data/sortcollection.h"
#include "core/values/fixedfmt.h"
#include "domain/halls/halls.h"
#include "domain/menu/menuitems.h"
#include "domain/periphery/checklists.h"
#include "domain/staff/employees.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/stations.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/storage/dataprovider.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

template <class T>
T* ItemOf(int32_t refNo, int32_t ident) {
  TReferentCollection* coll = ident != 0 ? CollectionByRefNo(refNo) : nullptr;
  return coll ? ObjectAs<T>(coll->FindItem(ident)) : nullptr;
}

}  // namespace

// ---- cash movements

TCashInOutItem::TCashInOutItem() : FDetails(std::make_unique<TCheckItemList>()) { RegisterSubList(FDetails.get()); }

TCashInOutItem::~TCashInOutItem() = default;

std::string TCashInOutItem::GetReasonName() const {
  return !OpenReasonName.empty() ? OpenReasonName : GetItemDisplayNameByRefNo(kDepositReasonsRefNo, iReason);
}

// ---- dish rests

TDishRest::TDishRest() : MidServer(GetMidServerIdent()) {}

std::string TDishRest::GetAuthor() const { return GetItemDisplayNameByRefNo(kEmployeesRefNo, iAuthor); }

TQuantity TDishRest::GetMinRestQnt() const {
  auto* item = ItemOf<TVQ7MenuItem>(kMenuItemsRefNo, Sifr);
  return item ? item->FMinRestQnt : TQuantity(0);
}

int32_t TDishRest::GetQntFormat() const {
  auto* item = ItemOf<TVQ7MenuItem>(kMenuItemsRefNo, Sifr);
  return item ? item->GetQntDecDigits() : 3;
}

// ---- waiter messages

TWaiterMessage::TWaiterMessage()
    : FButtons(std::make_unique<TWaiterMessageButtons>()),
      FTextParams(std::make_unique<TVarRecsProp>()),
      FCaptionParams(std::make_unique<TVarRecsProp>()) {
  RegisterSubList(FButtons.get());
}

TWaiterMessage::~TWaiterMessage() = default;

void TWaiterMessage::NumberButtons() {
  for (int32_t i = 0, n = FButtons->Count(); i < n; ++i)
    if (TCheckItem* button = FButtons->CheckItem(i)) button->SetUNI(i + 1);
}

// ---- bookings

TBookItem::TBookItem() : FTables(std::make_unique<TIntValuesList>(1)) {}

TBookItem::~TBookItem() = default;

std::string TBookItem::GetTableName() const {
  std::string names;
  for (int32_t i = 0, n = FTables->GetCount(); i < n; ++i) {
    if (i > 0) names += ", ";
    names += GetItemDisplayNameByRefNo(kTablesRefNo, FTables->GetValue(0, i));
  }
  return names;
}

// ---- check lists

TCheckListFillingQuality TCheckListDataDetail::GetQuality() const {
  if (Value == 0) return clqEmpty;
  auto* item = ItemOf<TCheckListItemRefItem>(kCheckListItemsRefNo, Sifr);
  const int32_t rating = item ? item->FRating : 0;
  return Value == rating || (rating == 0 && Value == 1) ? clqFully : clqPartly;
}

TCheckListData::TCheckListData() : FDetails(std::make_unique<TCheckListDataDetails>()) {
  RegisterSubList(FDetails.get());
}

TCheckListData::~TCheckListData() = default;

bool TCheckListData::GetFinished() const {
  for (int32_t i = 0, n = FDetails->Count(); i < n; ++i)
    if (auto* detail = ObjectAs<TCheckListDataDetail>(FDetails->Items(i)); detail && detail->Value == 0) return false;
  return true;
}

TCheckListFillingQuality TCheckListData::GetFillingQuality() const {
  bool anyFilled = false, allFull = true;
  for (int32_t i = 0, n = FDetails->Count(); i < n; ++i) {
    auto* detail = ObjectAs<TCheckListDataDetail>(FDetails->Items(i));
    if (!detail) continue;
    const TCheckListFillingQuality quality = detail->GetQuality();
    anyFilled = anyFilled || quality != clqEmpty;
    allFull = allFull && quality == clqFully;
  }
  if (!anyFilled) return clqEmpty;
  return allFull ? clqFully : clqPartly;
}

// ---- card information

void TCardInfoObj::SetEventInfoString(const std::string& value) {
  if (value.size() > kMaxEventInfo)
    throw EConvertError("Card event information of " + std::to_string(value.size()) + " bytes is too long");
  FEventInfo = value;
}

// ---- clock records

std::string TClockRec::GetCaption(bool alternative) {
  auto* employee = ItemOf<TReferentItem>(kEmployeesRefNo, EmpID);
  return employee ? employee->GetCaption(alternative) : std::string();
}

void TClockRec::InternalDelete() {
  TReferentCollection* c = GetCollection();
  if (!c || !c->HasRecordProvider()) return;
  c->LockCollection();
  ScopeExit unlock([&] { c->UnlockCollection(); });
  if (!LocateRecord(false, false)) return;
  c->GetProvider()->SetInt64Field("DBStatus", -1);
  c->GetProvider()->MarkModified();
}

int64_t TClockRec::GetDuration() const {
  const double cap = StartTime.Value() + MaxShiftDuration.Value();
  return HoursBetween(TDateTime(std::min(EndTime.Value(), cap)), StartTime);
}

int64_t TClockRec::GetRightDuration() const {
  if (StartTime.Value() >= EndTime.Value()) return 0;
  const double from = std::max(ShiftStartTime.Value(), StartTime.Value());
  const double to = std::min(ShiftStartTime.Value() + ShiftDuration.Value(), EndTime.Value());
  return HoursBetween(TDateTime(to), TDateTime(from));
}

int64_t TClockRec::GetDelay() const {
  return StartTime.Value() > ShiftStartTime.Value() ? HoursBetween(StartTime, ShiftStartTime) : 0;
}

void RegisterMidServerClasses() {
  for (TClass cls : {TInvoice::StaticClass(), TDishRest::StaticClass(), TWaiterMessage::StaticClass(),
                     TWaiterMessageButton::StaticClass(), TMenuGroupLine::StaticClass(), TBookItem::StaticClass(),
                     TCashInOutItem::StaticClass(), TCashInOutDetail::StaticClass(), TCheckListData::StaticClass(),
                     TCheckListDataDetail::StaticClass()})
    RegisterCheckClass(cls);
  RegisterClass(TClockRec::StaticClass());
  RegisterClass(TCardInfoObj::StaticClass());
}

VQ_BEGIN_CLASS(TEntity)
VQ_PROP(EntityID, &Self::EntityID, &Self::EntityID);
VQ_PROP(TableVer, &Self::TableVer, &Self::TableVer);
VQ_PROP(RegNo, &Self::RegNo, &Self::RegNo);
VQ_PROP(Address, &Self::Address, &Self::Address);
VQ_PROP(ExtraInfo, &Self::ExtraInfo, &Self::ExtraInfo);
VQ_PROP(Name, &Self::Name, &Self::Name);
VQ_PROP(Comment, &Self::Comment, &Self::Comment);
VQ_PROP(DateTime, &Self::DateTime, &Self::DateTime);
VQ_END_CLASS

VQ_BEGIN_CLASS(TInvoice)
VQ_PROP(InvoiceNum, &Self::InvoiceNum, &Self::InvoiceNum);
VQ_PROP(Visit, &Self::Visit, &Self::Visit);
VQ_PROP(OrderIdent, &Self::OrderIdent, &Self::OrderIdent);
VQ_PROP(CheckUNI, &Self::CheckUNI, &Self::CheckUNI);
VQ_PROP(Printed, &Self::GetPrinted, &Self::SetPrinted);
VQ_PROP(MaketData, &Self::MaketData, &Self::MaketData);
VQ_PROP(Country, &Self::Country, &Self::Country);
VQ_PROP(Region, &Self::Region, &Self::Region);
VQ_PROP(City, &Self::City, &Self::City);
VQ_PROP(MetroStation, &Self::MetroStation, &Self::MetroStation);
VQ_PROP(Street, &Self::Street, &Self::Street);
VQ_PROP(House, &Self::House, &Self::House);
VQ_PROP(Building, &Self::Building, &Self::Building);
VQ_PROP(Entry, &Self::Entry, &Self::Entry);
VQ_PROP(Intercom, &Self::Intercom, &Self::Intercom);
VQ_PROP(Floor, &Self::Floor, &Self::Floor);
VQ_PROP(Apartments, &Self::Apartments, &Self::Apartments);
VQ_PROP(AddrDopInfo, &Self::AddrDopInfo, &Self::AddrDopInfo);
VQ_PROP(ZipCode, &Self::ZipCode, &Self::ZipCode);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCashInOutItem)
VQ_PROP(IsDeposit, &Self::GetIsDeposit, nullptr);
VQ_PROP(OriginalSum, &Self::OriginalSum, &Self::OriginalSum);
VQ_PROP(NationalSum, &Self::NationalSum, &Self::NationalSum);
VQ_PROP(RealOriginalSum, &Self::RealOriginalSum, &Self::RealOriginalSum);
VQ_PROP(iCashier, &Self::iCashier, &Self::iCashier);
VQ_PROP(iStation, &Self::iStation, &Self::iStation);
VQ_PROP(iCommonShift, &Self::iCommonShift, &Self::iCommonShift);
VQ_PROP(iShift, &Self::iShift, &Self::iShift);
VQ_PROP(Kind, &Self::Kind, &Self::Kind);
VQ_PROP(iPrinter, &Self::iPrinter, &Self::iPrinter);
VQ_PROP(FiscDev, &Self::FiscDev, &Self::FiscDev);
VQ_PROP(ExtFiscID, &Self::ExtFiscID, &Self::ExtFiscID);
VQ_PROP(iDrawer, &Self::iDrawer, &Self::iDrawer);
VQ_PROP(PrintNumber, &Self::PrintNumber, &Self::PrintNumber);
VQ_PROP(iFiscShift, &Self::iFiscShift, &Self::iFiscShift);
VQ_PROP(DateTime, &Self::DateTime, &Self::DateTime);
VQ_PROP(IntfID, &Self::IntfID, &Self::IntfID);
VQ_PROP(CardCode, &Self::CardCode, &Self::CardCode);
VQ_PROP(AccountIdent, &Self::AccountIdent, &Self::AccountIdent);
VQ_PROP(iReason, &Self::iReason, &Self::iReason);
VQ_PROP(OpenReasonName, &Self::OpenReasonName, &Self::OpenReasonName);
VQ_PROP(ReasonName, &Self::GetReasonName, nullptr).Stored(false);
VQ_PROP(iDrawerShift, &Self::iDrawerShift, &Self::iDrawerShift);
VQ_PROP(PayGUIDString, &Self::PayGUIDString, &Self::PayGUIDString);
VQ_PROP(Details, &Self::GetDetails, nullptr);
VQ_PROP(Encashier, &Self::Encashier, &Self::Encashier);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCashInOutDetail)
VQ_PROP(FaceValueID, &Self::FaceValueID, &Self::FaceValueID);
VQ_PROP(BanknoteCount, &Self::BanknoteCount, &Self::BanknoteCount);
VQ_PROP(OriginalSum, &Self::OriginalSum, &Self::OriginalSum);
VQ_END_CLASS

VQ_BEGIN_CLASS(TDishRest)
VQ_PROP(UNI, &TCheckItem::GetUNI, &TCheckItem::SetUNI).Stored(false);
VQ_PROP(Quantity, &Self::Quantity, &Self::Quantity);
VQ_PROP(Weight, &Self::Weight, &Self::Weight);
VQ_PROP(DateTime, &Self::DateTime, &Self::DateTime);
VQ_PROP(Noticed, &Self::Noticed, &Self::Noticed);
VQ_PROP(IsQntRest, &Self::IsQntRest, &Self::IsQntRest);
VQ_PROP(Absent, &Self::GetAbsent, nullptr);
VQ_PROP(iReason, &Self::iReason, &Self::iReason);
VQ_PROP(iCommonShift, &Self::iCommonShift, &Self::iCommonShift);
VQ_PROP(Author, &Self::GetAuthor, nullptr);
VQ_PROP(MinRestQnt, &Self::GetMinRestQnt, nullptr);
VQ_PROP(QntFormat, &Self::GetQntFormat, nullptr);
VQ_PROP(MidServer, &Self::MidServer, &Self::MidServer);
VQ_END_CLASS

VQ_BEGIN_CLASS(TWaiterMessageButton)
VQ_PROP(ImageIndex, &Self::ImageIndex, &Self::ImageIndex);
VQ_PROP(Caption, &Self::Caption, &Self::Caption);
VQ_PROP(BrowseURL, &Self::BrowseURL, &Self::BrowseURL);
VQ_PROP(HttpCallURL, &Self::HttpCallURL, &Self::HttpCallURL);
VQ_END_CLASS

VQ_BEGIN_CLASS(TWaiterMessageButtons)
VQ_END_CLASS

VQ_BEGIN_CLASS(TWaiterMessage)
VQ_PROP(iAuthor, &Self::MsgAuthor, &Self::MsgAuthor);
VQ_PROP(Ident, &Self::GetMsgIdent, &Self::SetMsgIdent);
VQ_PROP(iEmployee, &Self::iEmployee, &Self::iEmployee);
VQ_PROP(ExpireDate, &Self::ExpireDate, &Self::ExpireDate);
VQ_PROP(Text, &Self::Text, &Self::Text);
VQ_PROP(MessageType, &Self::MessageType, &Self::MessageType);
VQ_PROP(Parameter, &Self::Parameter, &Self::Parameter);
VQ_PROP(FromStation, &Self::FromStation, &Self::FromStation);
VQ_PROP(StationID, &Self::StationID, &Self::StationID);
VQ_PROP(AddedAt, &Self::AddedAt, &Self::AddedAt);
VQ_PROP(RepeatCount, &Self::RepeatCount, &Self::RepeatCount);
VQ_PROP(Buttons, &Self::GetButtons, nullptr);
VQ_PROP(ExtID, &Self::ExtID, &Self::ExtID);
VQ_PROP(Visit, &Self::Visit, &Self::Visit);
VQ_PROP(OrderIdent, &Self::OrderIdent, &Self::OrderIdent);
VQ_PROP(OnDeleteURL, &Self::OnDeleteURL, &Self::OnDeleteURL);
VQ_PROP(TextParams, &Self::GetTextParams, nullptr);
VQ_PROP(CaptionParams, &Self::GetCaptionParams, nullptr);
VQ_PROP(MsgBoxFlags, &Self::MsgBoxFlags, &Self::MsgBoxFlags);
VQ_PROP(Caption, &Self::Caption, &Self::Caption);
VQ_END_CLASS

VQ_BEGIN_CLASS(TMenuGroupLine)
VQ_PROP(AutoOpenGroup, &Self::AutoOpenGroup, &Self::AutoOpenGroup);
VQ_END_CLASS

VQ_BEGIN_CLASS(TBookItem)
VQ_PROP(BookId, &Self::BookId, &Self::BookId);
VQ_PROP(OpenTime, &Self::OpenTime, &Self::OpenTime);
VQ_PROP(GuestHolder, &Self::GuestHolder, &Self::GuestHolder);
VQ_PROP(Comment, &Self::Comment, &Self::Comment);
VQ_PROP(GuestCnt, &Self::GuestCnt, &Self::GuestCnt);
VQ_PROP(Tel, &Self::Tel, &Self::Tel);
VQ_PROP(TableName, &Self::GetTableName, nullptr);
VQ_PROP(Apply, &Self::Apply, &Self::Apply);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCheckListDataDetail)
VQ_PROP(UNI, &TCheckItem::GetUNI, &TCheckItem::SetUNI);
VQ_PROP(MidServer, &Self::MidServer, &Self::MidServer);
VQ_PROP(CheckListUNI, &Self::CheckListUNI, &Self::CheckListUNI);
VQ_PROP(Value, &Self::Value, &Self::Value);
VQ_PROP(DateTime, &Self::DateTime, &Self::DateTime);
VQ_PROP(EmpID, &Self::EmpID, &Self::EmpID);
VQ_PROP(StationID, &Self::StationID, &Self::StationID);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCheckListDataDetails)
VQ_END_CLASS

VQ_BEGIN_CLASS(TCheckListData)
VQ_PROP(Number, &Self::Number, &Self::Number);
VQ_PROP(MidServer, &Self::MidServer, &Self::MidServer);
VQ_PROP(iCommonShift, &Self::iCommonShift, &Self::iCommonShift);
VQ_PROP(Finished, &Self::GetFinished, nullptr);
VQ_PROP(Details, &Self::GetDetails, nullptr);
VQ_PROP(FillingQuality, &Self::GetFillingQuality, nullptr);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCardInfoObj)
VQ_PROP(IntfID, &Self::IntfID, &Self::IntfID);
VQ_PROP(DiscountUNI, &Self::DiscountUNI, &Self::DiscountUNI);
VQ_PROP(CardCode, &Self::CardCode, &Self::CardCode);
VQ_PROP(EventInfoString, &Self::GetEventInfoString, &Self::SetEventInfoString);
VQ_END_CLASS

VQ_BEGIN_CLASS(TClockRec)
VQ_PROP(Ident, &TIntegerID::GetIdent, &TIntegerID::SetIdent);
VQ_PROP(EmpID, &Self::EmpID, &Self::EmpID);
VQ_PROP(RoleID, &Self::RoleID, &Self::RoleID);
VQ_PROP(CardCode, &Self::CardCode, &Self::CardCode);
VQ_PROP(StartTime, &Self::StartTime, &Self::StartTime);
VQ_PROP(EndTime, &Self::EndTime, &Self::EndTime);
VQ_PROP(ShiftStartTime, &Self::ShiftStartTime, &Self::ShiftStartTime);
VQ_PROP(ShiftDuration, &Self::ShiftDuration, &Self::ShiftDuration);
VQ_PROP(MaxShiftDuration, &Self::MaxShiftDuration, &Self::MaxShiftDuration);
VQ_PROP(iStartCommonShift, &Self::iStartCommonShift, &Self::iStartCommonShift);
VQ_PROP(iEndCommonShift, &Self::iEndCommonShift, &Self::iEndCommonShift);
VQ_PROP(iStartStation, &Self::iStartStation, &Self::iStartStation);
VQ_PROP(iEndStation, &Self::iEndStation, &Self::iEndStation);
VQ_PROP(iStartManager, &Self::iStartManager, &Self::iStartManager);
VQ_PROP(iEndManager, &Self::iEndManager, &Self::iEndManager);
VQ_PROP(RightDuration, &Self::GetRightDuration, nullptr);
VQ_PROP(Duration, &Self::GetDuration, nullptr);
VQ_PROP(Delay, &Self::GetDelay, nullptr);
VQ_PROP(NoEndingLabel, &Self::NoEndingLabel, &Self::NoEndingLabel);
VQ_PROP(AutoEntrance, &Self::AutoEntrance, &Self::AutoEntrance);
VQ_PROP(Lateness, &Self::GetLateness, nullptr);
VQ_PROP(ManuallyChanged, &Self::ManuallyChanged, &Self::ManuallyChanged);
VQ_END_CLASS

}  // namespace vq
