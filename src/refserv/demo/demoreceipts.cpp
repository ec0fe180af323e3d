// The demo chain's closed receipts, as the Riverside cash server would send
// them, made through the check model: a visit whose order was paid with two
// printed checks, the second of them invoiced. The receipt viewer's
// parameters name the receipt layout and the check format.
#include "check/checkstartup.h"
#include "check/dishes.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "check/visits.h"
#include "domain/halls/screenforms.h"
#include "domain/settings/parameters.h"
#include "refs/items/refcollection.h"
#include "refserv/demo/demodata.h"
#include "refserv/demo/demoitem.h"
#include "refserv/refservreceipts.h"
#include "rtl/datetime.h"

namespace vq {

namespace {

constexpr int32_t kReceiptMaketParameter = 67;
constexpr int32_t kReceiptFormatParameter = 78;
constexpr int32_t kVideoParameter = 215;        // true: the halls' video may be viewed
constexpr int32_t kDemoReceiptLayoutIdent = 6;  // "Fiscal receipt", with its banded layout
constexpr int32_t kDemoShift = 7;

struct TDemoDishLine {
  int32_t Dish;      // a demo menu item
  int64_t Quantity;  // thousandths
  int64_t Price;     // hundredths
  int32_t Check;     // index of the printed check that paid it
};

constexpr TDemoDishLine kDishLines[] = {{1, 2000, 287, 0}, {12, 1000, 546, 0}, {23, 1000, 435, 1}, {34, 3000, 324, 1}};

struct TDemoCheck {
  int32_t UNI;
  const char* Number;
  bool Invoiced;
};

constexpr TDemoCheck kChecks[] = {{201, "1001", false}, {202, "1002", true}};

// A DFM string of text: quoted runs, line breaks as #13#10.
std::string DfmString(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\n') {
      out += "'#13#10'";
    } else {
      if (c == '\'') out += '\'';
      out += c;
    }
  }
  return out + "'";
}

// The stations' receipt screen: a user form holding the view named
// "CheckView" with the receipt check format (a screen form, so its "Form"
// row opens the form designer, where the view's "Format" row opens the
// receipt-format designer).
void BuildReceiptForm() {
  auto* detail = NewDemoItemOfCollection<TVQ7FormDetail>(kFormDetailsRefNo, kDemoReceiptScreenInstance);
  detail->SetFormClass(TLinkToFormClass(kDemoReceiptScreenForm));
  detail->FResolution = TLinkToDisplayResolution(1);
  detail->SetStatus(rsActive);
  detail->Post();
  detail->BeginEdit();
  detail->SetBlobString("Form", std::string("object ReceiptForm: TvqStoredForm\r\n"
                                            "  Width = 340\r\n"
                                            "  Height = 600\r\n"
                                            "  object CheckView: TCheckView\r\n"
                                            "    Left = 0\r\n"
                                            "    Top = 0\r\n"
                                            "    Width = 300\r\n"
                                            "    Height = 560\r\n"
                                            "    Format = ") +
                                    DfmString(kDemoReceiptCheckFormat) + "\r\n  end\r\nend\r\n");
  detail->Post();
}

void SetParameter(int32_t ident, const char* name, int32_t refNo, int32_t value) {
  auto* parameter = NewDemoItemOfCollection<TParameter>(kParametersRefNo, ident);
  parameter->SetName(dynstr040(name));
  parameter->FParType = ptRef;
  parameter->FRefType = refNo;
  parameter->FShortValue = value;
  parameter->SetParent(TLinkToParameterHierarhy(kDemoParameterGroup + 1));  // "Printing"
  parameter->Post();
}

// Order 1 of the visit, paid; its lines and printed checks as the cash
// station stored them.
TKeptReceipt PaidOrder(TVisit& visit, TDateTime closed) {
  auto* order = static_cast<TOrder*>(visit.GetVisitOrders()->CreateItem(kDemoReceiptOrder));
  order->MainWaiter = kDemoStaff[1].Ident;
  order->TableID = 3;  // table 103 of the Riverside main hall
  order->OpenTime = TDateTime(closed.Value() - 1.0 / 24);
  order->FinishedService = true;
  order->iCommonShift = kDemoShift;
  auto* sessions = new TOrderSessions;
  order->SetSessions(sessions);
  sessions->SetOrder(order);
  auto* session = new TOrderSession;
  session->SetUNI(100);
  session->StartService = order->OpenTime;
  session->RemindFlag = pfPrinted;
  session->RemindAt = order->OpenTime;
  sessions->Add(session);

  std::vector<tPrintCheckItem*> checks;
  std::vector<TCheckCurrLine*> lines;
  for (const TDemoCheck& c : kChecks) {
    auto* check = new tPrintCheckItem;
    check->SetUNI(c.UNI);
    check->SetSession(session);
    check->CheckNum = std::stoi(c.Number);
    check->PrintNumber = check->CheckNum;
    check->iShift = kDemoShift;
    check->CloseDateTime = closed;
    check->iAuthor = kDemoStaff[1].Ident;
    check->BasicRate = TRate(10000);
    if (c.Invoiced) check->InvoiceUNI = 900;
    auto* line = new TCheckCurrLine;
    line->SetUNI(c.UNI + 10);
    check->GetCurrLines()->Add(line);
    checks.push_back(check);
    lines.push_back(line);
  }
  int64_t paid = 0;
  int32_t uni = 300;
  for (const TDemoDishLine& d : kDishLines) {
    auto* dish = new TDish;
    dish->SetUNI(++uni);
    dish->Sifr = d.Dish;
    dish->SortOrder = uni;
    dish->SetSession(session);
    dish->SetSrcQuantity(TQuantity(d.Quantity));
    dish->Price = TMoney(d.Price);
    session->GetLines()->Add(dish);
    const int64_t sum = d.Price * d.Quantity / 1000;
    auto* binding = new tPayBinding;
    binding->SetUNI(++uni);
    binding->Quantity = TQuantity(d.Quantity);
    binding->SetPriceSum(TMoney(sum));
    dish->GetPayBindings()->Add(binding);
    binding->SetPaySum(TMoney(sum));
    binding->SetCurrLine(lines[size_t(d.Check)]);
    paid += sum;
  }
  // The checks follow the dishes they paid, as the station closed them.
  for (tPrintCheckItem* check : checks) session->GetLines()->Add(check);
  order->PaidSum = TMoney(paid);
  order->ToPaySum = TMoney(paid);
  order->PriceListSum = TMoney(paid);

  TKeptReceipt kept;
  kept.CashGroup = kDemoReceiptCashGroup;
  kept.Visit = visit.GetIdent();
  kept.OrderIdent = order->GetOrderIdent();
  kept.OrderName = order->GetOrderName();
  kept.SessionsData = sessions->SaveToString();
  for (size_t i = 0; i < std::size(kChecks); ++i) {
    TKeptCheck check;
    check.UNI = kChecks[i].UNI;
    check.CheckNum = kChecks[i].Number;
    check.Shift = kDemoShift;
    check.ShiftDay = int32_t(closed.Value());
    if (kChecks[i].Invoiced) {
      check.InvoiceNum = "INV-2026-0042";
      check.InvoiceUNI = checks[i]->InvoiceUNI;
      check.InvoiceText = "INVOICE INV-2026-0042\r\nRiverside\r\nReceipt " + std::string(kChecks[i].Number) + "\r\n";
    }
    kept.Checks.push_back(check);
  }
  return kept;
}

}  // namespace

void BuildReceiptsDemo() {
  // Stored checks name their classes.
  InitCheckModel();
  SetParameter(kReceiptMaketParameter, "Receipt layout", kMaketsRefNo, kDemoReceiptLayoutIdent);
  BuildReceiptForm();
  SetParameter(kReceiptFormatParameter, "Receipt format form", kFormDetailsRefNo, kDemoReceiptScreenInstance);
  // The chain records its halls: receipts and cube windows offer their video.
  auto* video = NewDemoItemOfCollection<TParameter>(kParametersRefNo, kVideoParameter);
  video->SetName(dynstr040("Video surveillance"));
  video->FParType = ptBoolean;
  video->FShortValue = 1;
  video->SetParent(TLinkToParameterHierarhy(kDemoParameterGroup));  // "General"
  video->Post();
  const TDateTime closed = EncodeDateTime(2026, 11, 20, 20, 15, 0, 0);
  TVisit visit(kDemoReceiptVisit);
  visit.SetStartGuestCnt(2);
  TKeptReceipt paid = PaidOrder(visit, closed);
  // The visit's text carries every order; the sessions text only its own.
  paid.VisitData = visit.SaveToString();
  KeepReceipt(paid);
}

}  // namespace vq
