#include "check/checkbtn.h"

#include "check/ordbtn.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "check/visits.h"
#include "domain/staff/employees.h"
#include "domain/stations/devices.h"
#include "domain/stations/stations.h"
#include "refs/items/refregistry.h"

namespace vq {

TCheckBtnLine::TCheckBtnLine() : FCurrLines(std::make_unique<TCheckItemList>()) { RegisterSubList(FCurrLines.get()); }

TCheckBtnLine::~TCheckBtnLine() = default;

void TCheckBtnLine::Assign(TPersistent* source) {
  auto* p = ObjectAs<tPrintCheckItem>(source);
  if (!p) return;
  SetSession(p->GetSession());
  CheckUNI = p->GetUNI();
  GlobalFiscalID = p->GlobalFiscalID;
  PrintNumber = p->PrintNumber;
  CloseDateTime = p->IsBill ? p->BillDateTime : p->CloseDateTime;
  CheckNum = p->CheckNum;
  Seat = p->Seat;
  SetPrinterId(p->iPrinter);
  SetAuthorId(p->iAuthor);
  SetDrawerId(p->iDrawer);
  SetCloseStationId(p->iCloseStation);
  SetPrintStationId(p->iPrintStation);
  InvoicePrinted = p->InvoicePrinted;
  SetGuidString(p->GetGuidString());
  Deleted = p->GetDeleted();
  FCurrLines->Clear();
  for (int32_t i = 0; i < p->GetCurrLines()->Count(); ++i) {
    auto* line = new TCheckCurrLine();
    FCurrLines->Add(line);
    line->Assign(p->GetCurrLines()->CheckItem(i));
  }
}

void TCheckBtnLine::SetOrder(int64_t value) {
  FOrder = value;
  TOrder* order = TOrder::FindOrder(value, 0);
  if (!order) return;
  InvoiceRegNo = order->InvoiceRegNo;
  InvoiceAddr = order->InvoiceAddr;
  InvoiceName = order->InvoiceName;
  InvoiceComment = order->InvoiceComment;
  InvoiceNum = order->InvoiceNum;
  InvoiceInfo = order->InvoiceInfo;
  OrderName = order->GetOrderName();
  TableName = order->GetTableName();
}

std::string TCheckBtnLine::GetSeatName() const {
  if (Seat == 0) return {};
  TOrder* order = FSession ? FSession->GetOrder() : nullptr;
  TVisit* visit = order ? order->GetVisit() : nullptr;
  if (visit && visit->GetGuests()->GetCount() >= Seat) return visit->GetGuests()->GetGuest(Seat - 1)->Mnemonic.Value();
  return std::to_string(Seat);
}

void TCheckBtnLine::SetPrinterId(int32_t value) {
  FPrinter = value;
  FPrinterName = GetItemDisplayNameByRefNo(kDevicesRefNo, value);
}

void TCheckBtnLine::SetPrintStationId(int32_t value) {
  FPrintStation = value;
  FPrintStationName = GetItemDisplayNameByRefNo(kStationsRefNo, value);
}

void TCheckBtnLine::SetCloseStationId(int32_t value) {
  FCloseStation = value;
  FCloseStationName = GetItemDisplayNameByRefNo(kStationsRefNo, value);
}

void TCheckBtnLine::SetAuthorId(int32_t value) {
  FAuthor = value;
  FAuthorName = GetItemDisplayNameByRefNo(kEmployeesRefNo, value);
}

void TCheckBtnLine::SetDrawerId(int32_t value) {
  FDrawer = value;
  FDrawerName = GetItemDisplayNameByRefNo(kDevicesRefNo, value);
}

void RegisterButtonLineClasses() {
  for (TClass cls : {TCheckBtnLine::StaticClass(), TPayBtnLine::StaticClass(), TVisitLine::StaticClass(),
                     TTariffBtnLine::StaticClass(), TOrderControlBtnLine::StaticClass(), TInventoryLine::StaticClass()})
    RegisterCheckClass(cls);
}

VQ_BEGIN_CLASS(TCheckBtnLine)
VQ_PROP(Midserver, &Self::Midserver, &Self::Midserver);
VQ_PROP(PrintNumber, &Self::PrintNumber, &Self::PrintNumber);
VQ_PROP(CheckUNI, &Self::CheckUNI, &Self::CheckUNI);
VQ_PROP(iOrder, &Self::GetOrder, &Self::SetOrder);
VQ_PROP(TableName, &Self::TableName, &Self::TableName);
VQ_PROP(OrderName, &Self::OrderName, &Self::OrderName);
VQ_PROP(CloseDateTime, &Self::CloseDateTime, &Self::CloseDateTime);
VQ_PROP(CheckNum, &Self::CheckNum, &Self::CheckNum);
VQ_PROP(BindedSum, &Self::BindedSum, &Self::BindedSum);
VQ_PROP(SeatName, &Self::GetSeatName, nullptr);
VQ_PROP(Printer, &Self::GetPrinter, nullptr);
VQ_PROP(PrintStation, &Self::GetPrintStation, nullptr);
VQ_PROP(CloseStation, &Self::GetCloseStation, nullptr);
VQ_PROP(Author, &Self::GetAuthor, nullptr);
VQ_PROP(Drawer, &Self::GetDrawer, nullptr);
VQ_PROP(iPrinter, &Self::GetPrinterId, &Self::SetPrinterId);
VQ_PROP(iPrintStation, &Self::GetPrintStationId, &Self::SetPrintStationId);
VQ_PROP(iCloseStation, &Self::GetCloseStationId, &Self::SetCloseStationId);
VQ_PROP(iAuthor, &Self::GetAuthorId, &Self::SetAuthorId);
VQ_PROP(iDrawer, &Self::GetDrawerId, &Self::SetDrawerId);
VQ_PROP(GlobalFiscalID, &Self::GlobalFiscalID, &Self::GlobalFiscalID);
VQ_PROP(CurrLines, &Self::GetCurrLines, nullptr);
VQ_PROP(InvoicePrinted, &Self::InvoicePrinted, &Self::InvoicePrinted);
VQ_PROP(Deleted, &Self::Deleted, &Self::Deleted);
VQ_PROP(InvoiceNum, &Self::InvoiceNum, &Self::InvoiceNum);
VQ_PROP(InvoiceRegNo, &Self::InvoiceRegNo, &Self::InvoiceRegNo);
VQ_PROP(InvoiceName, &Self::InvoiceName, &Self::InvoiceName);
VQ_PROP(InvoiceAddr, &Self::InvoiceAddr, &Self::InvoiceAddr);
VQ_PROP(InvoiceComment, &Self::InvoiceComment, &Self::InvoiceComment);
VQ_PROP(InvoiceInfo, &Self::InvoiceInfo, &Self::InvoiceInfo);
VQ_PROP(AuthorINN, &Self::AuthorINN, &Self::AuthorINN);
VQ_END_CLASS

}  // namespace vq
