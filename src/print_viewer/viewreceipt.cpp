#include "print_viewer/viewreceipt.h"

#include <algorithm>
#include <set>

#include "check/dishes.h"
#include "check/dishsubitems.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "check/visits.h"
#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/text/localize.h"
#include "core/values/fixedfmt.h"
#include "core/values/varrecut.h"
#include "domain/halls/restaurants.h"
#include "domain/model/itemsof.h"
#include "domain/periphery/receipts.h"
#include "domain/settings/parameters.h"
#include "domain/stations/stations.h"
#include "kernel/programcontext.h"
#include "print/data/receiptds.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/qt/graphmaket.h"
#include "print/qt/pdpreview.h"
#include "print_viewer/invprnw.h"
#include "print_viewer/viewbills.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "rtl/varrec.h"

namespace vq {

namespace {

constexpr int32_t kReceiptCallTimeOut = 300000;
constexpr int32_t kParamReceiptMaket = 67;
constexpr int32_t kParamMainCharset = 82;
constexpr int32_t kParamAltCharset = 83;
constexpr int32_t kOrderFlagWholeVisit = 9;

tErrorDescr eReceiptNotFound{.Code = 626, .Raise = 1, .NoLastError = 1, .Format = "The receipt %s is not found"};
tErrorDescr eOrderNotFound{
    .Code = 660, .Raise = 1, .NoLastError = 1, .Format = "The order with number %s is not found."};

// The holders' and the cards' texts travel joined by this literal.
constexpr const char* kHolderCardSeparator = "#10";

class TRemoteReceiptServer : public TReceiptServer {
 public:
  explicit TRemoteReceiptServer(std::string server) : server_(std::move(server)) {}
  std::vector<std::string> GetReceiptData(int32_t cashGroup, const std::string& receipt, const std::string& orderName,
                                          int32_t shift, int32_t shiftDay, const std::string& invoice) override {
    TRPCResults results;
    RPCExecChecked(
        server_, "RefGetReceiptData",
        {TVarRec(cashGroup), TVarRec(receipt), TVarRec(orderName), TVarRec(shift), TVarRec(shiftDay), TVarRec(invoice)},
        results, kReceiptCallTimeOut);
    // Two texts, then the asked check's UNI, which may come as a number.
    std::vector<std::string> texts;
    for (int i = 0; i < int(results.size()); ++i) {
      const uint8_t kind = results[size_t(i)].VType;
      texts.push_back(kind == vtInteger || kind == vtInt64 ? std::to_string(GetConstArgInt64(results, i, 0))
                                                           : GetConstArgStr(results, i, ""));
    }
    return texts;
  }
  std::string GetInvoiceData(int32_t cashGroup, int32_t invoiceUNI) override {
    TRPCResults results;
    RPCExecChecked(server_, "RefGetInvoiceData", {TVarRec(cashGroup), TVarRec(invoiceUNI)}, results,
                   kReceiptCallTimeOut);
    return GetConstArgStr(results, 0, "");
  }

 private:
  std::string server_;
};

std::string CashGroupName(int32_t cashGroup) {
  auto* group = RefItemOf<TCashGroup>(kCashGroupsRefNo, cashGroup);
  return group ? group->GetName() : std::string();
}

// Money with its two decimals.
std::string AmountText(int64_t money) { return FormatFracDecimals(2, money * 10000); }

// A session that is still open and takes money goes after the others.
bool IsPayingSession(const TOrderSession* session) {
  if (!session->IsInState(disOpened)) return false;
  for (int32_t i = 0; i < session->GetLines()->Count(); ++i)
    if (ObjectAs<TPayLine>(session->GetLines()->CheckItem(i))) return true;
  return false;
}

int Ascending(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

int CompareSessions(const TOrderSession* a, const TOrderSession* b, TDateTime now) {
  if (a == b) return 0;
  const TOrder* orderA = a->GetOrder();
  const TOrder* orderB = b->GetOrder();
  if (orderA != orderB) {
    if (orderA && orderA->HasFlag(ofCalcVisit)) return 1;
    if (orderB && orderB->HasFlag(ofCalcVisit)) return -1;
    return Ascending(orderA ? orderA->GetOrderIdent() : 0, orderB ? orderB->GetOrderIdent() : 0);
  }
  if (a->HasSessionFlag(sfCheckSession)) return 1;
  if (b->HasSessionFlag(sfCheckSession)) return -1;
  const bool payingA = IsPayingSession(a), payingB = IsPayingSession(b);
  if (payingA != payingB) return payingA ? 1 : -1;
  auto remindMoment = [now](const TOrderSession* s) {
    return TruncToMinute(s->RemindFlag == pfNow ? now : s->RemindAt).Value();
  };
  if (const int byMoment = Ascending(remindMoment(a), remindMoment(b))) return byMoment;
  if (a->RemindFlag != b->RemindFlag) {
    if (a->RemindFlag != pfNo && b->RemindFlag != pfNo)
      return a->RemindFlag == pfPrinted || a->RemindFlag == pfError ? -1 : 1;
  } else if (a->ReadyFlag >= pfLater || b->ReadyFlag >= pfLater) {
    if (const int byReady = Ascending(a->ReadyAt.Value(), b->ReadyAt.Value())) return byReady;
    if (const int byState = Ascending(int(a->GetState()), int(b->GetState()))) return byState;
  }
  return Ascending(a->GetUNI(), b->GetUNI());
}

std::unique_ptr<TReceiptServer> RemoteReceiptServer(const std::string& serverName) {
  return std::make_unique<TRemoteReceiptServer>(serverName);
}

TViewReceiptModel::TViewReceiptModel(TReceiptServer& server, TUserDialogs& dialogs)
    : server_(server), dialogs_(dialogs), report_(std::make_unique<TPDReport>()) {}

TViewReceiptModel::~TViewReceiptModel() {
  // The report lets go of any data source before the visit goes.
  if (report_) report_->SetDataSource(nullptr);
}

void TViewReceiptModel::Open(int32_t cashGroup, const std::string& receipt, const std::string& invoice,
                             const std::string& shiftDate, const std::string& shiftNumber,
                             const std::string& orderName) {
  cashGroup_ = cashGroup;
  int32_t shift = 0;
  TryStrToInt(Trim(shiftNumber), shift);
  TDateTime date{0};
  if (!TryStrToDateTime(Trim(shiftDate), date, FormatSettings())) date = TDateTime(0);
  const std::vector<std::string> data =
      server_.GetReceiptData(cashGroup, receipt, orderName, shift, int32_t(date.Value()), invoice);
  if (data.empty() || data[0].empty()) {
    if (!receipt.empty())
      ProcessErrorDescr(eReceiptNotFound, {TVarRec(receipt)});
    else
      ProcessErrorDescr(eOrderNotFound, {TVarRec(orderName)});
  }
  caption_ = Format("%s #%s (%s)", {Translate(receipt.empty() ? "Order" : "Receipt"),
                                    receipt.empty() ? orderName : receipt, CashGroupName(cashGroup)});
  visit_ = std::make_unique<TVisit>();
  visit_->LoadFromString(data[0]);
  order_ = visit_->OrderCount() > 0 ? visit_->GetOrder(0) : nullptr;
  if (!order_)
    ProcessErrorDescr(receipt.empty() ? eOrderNotFound : eReceiptNotFound,
                      {TVarRec(receipt.empty() ? orderName : receipt)});
  auto* sessions = new TOrderSessions;
  order_->SetSessions(sessions);
  sessions->SetOrder(order_);
  sessions->LoadFromString(data.size() > 1 ? data[1] : std::string());
  int32_t askedUNI = 0;
  if (data.size() > 2) TryStrToInt(data[2], askedUNI);

  // Sessions with lines; all of them when none has any; in display order.
  std::vector<TOrderSession*> shown, all;
  for (int32_t i = 0; i < sessions->Count(); ++i)
    if (auto* session = ObjectAs<TOrderSession>(sessions->CheckItem(i))) {
      all.push_back(session);
      if (session->GetLines()->Count() > 0) shown.push_back(session);
    }
  if (shown.empty()) shown = all;
  const TDateTime now = ProgramNow();
  std::stable_sort(shown.begin(), shown.end(),
                   [now](const TOrderSession* a, const TOrderSession* b) { return CompareSessions(a, b, now) < 0; });
  printedChecks_ = 0;
  int32_t askedShift = 0;
  for (TOrderSession* session : shown)
    for (int32_t j = 0; j < session->GetLines()->Count(); ++j)
      if (auto* check = ObjectAs<tPrintCheckItem>(session->GetLines()->CheckItem(j))) {
        ++printedChecks_;
        if (askedUNI != 0 && check->GetUNI() == askedUNI) askedShift = check->iShift;
      }
  lines_.clear();
  int32_t asked = -1;
  for (TOrderSession* session : shown) {
    lines_.push_back(session);
    const TOrder* owner = session->GetOrder() ? session->GetOrder() : order_;
    for (int32_t j = 0; j < session->GetLines()->Count(); ++j) {
      TCheckItem* line = session->GetLines()->CheckItem(j);
      // A whole visit's receipt leaves out prepayments closed in other shifts.
      if (auto* pay = ObjectAs<TPayLine>(line); pay && pay->IsPrepay && pay->IsInState(disClosed) && pay->iShift != 0 &&
                                                pay->iShift != askedShift && owner->HasFlag(ofCalcVisit))
        continue;
      if (auto* check = ObjectAs<tPrintCheckItem>(line); check && askedUNI != 0 && check->GetUNI() == askedUNI)
        asked = int32_t(lines_.size());
      lines_.push_back(line);
    }
  }
  current_ = asked >= 1 && printedChecks_ >= 2 ? asked : 0;
  if (auto* group = RefItemOf<TCashGroup>(kCashGroupsRefNo, cashGroup))
    if (TVQ7Restaurant* restaurant = group->GetRestaurant())
      report_->RestaurantCode = std::to_string(restaurant->GetCode());
  if (!invoice.empty()) Invoice();
}

void TViewReceiptModel::SetCurrent(int32_t index) {
  if (index >= 0 && index < int32_t(lines_.size())) current_ = index;
}

void TViewReceiptModel::HoldersAndCards(std::string& holders, std::string& cards) const {
  std::set<std::string> entries;
  auto add = [&entries](TCheckItem* line) {
    if (auto* discount = ObjectAs<TDiscountItem>(line); discount && !discount->Holder.empty())
      entries.insert(discount->Holder + kHolderCardSeparator + discount->CardCode);
    if (auto* pay = ObjectAs<TPayLine>(line); pay && !pay->Owner.empty())
      entries.insert(pay->Owner + kHolderCardSeparator + pay->CardNum);
  };
  // The view shows a dish's discount lines under it.
  for (TCheckItem* line : lines_) {
    add(line);
    if (auto* dish = ObjectAs<TDish>(line))
      for (int32_t i = 0; i < dish->GetDiscounts()->Count(); ++i) add(dish->GetDiscounts()->CheckItem(i));
  }
  holders.clear();
  cards.clear();
  for (const std::string& entry : entries) {
    const size_t at = entry.find(kHolderCardSeparator);
    holders += (holders.empty() ? "" : ", ") + entry.substr(0, at);
    cards += (cards.empty() ? "" : ", ") + entry.substr(at + 3);
  }
}

tPrintCheckItem* TViewReceiptModel::CurrentPrintCheck() const {
  auto usable = [this](int32_t i) {
    auto* check = ObjectAs<tPrintCheckItem>(lines_[size_t(i)]);
    return check && !check->GetDeleted() ? check : nullptr;
  };
  for (int32_t i = current_; i >= 0 && i < int32_t(lines_.size()); --i)
    if (tPrintCheckItem* check = usable(i)) return check;
  for (int32_t i = current_; i < int32_t(lines_.size()); ++i)
    if (tPrintCheckItem* check = usable(i)) return check;
  return nullptr;
}

TViewReceiptModel::THeader TViewReceiptModel::Header() const {
  THeader header;
  // The header names the order of the current line's session.
  const TOrder* order = order_;
  if (current_ >= 0 && current_ < int32_t(lines_.size())) {
    TCheckItem* line = lines_[size_t(current_)];
    const TOrderSession* session = ObjectAs<TOrderSession>(line) ? ObjectAs<TOrderSession>(line) : line->GetSession();
    if (session && session->GetOrder()) order = session->GetOrder();
  }
  if (!lines_.empty() && order) {
    const std::string name = order->GetFlag(kOrderFlagWholeVisit) ? Translate("Visit") : order->GetOrderName();
    header.Order = Translate("Order") + ": " + name;
    header.Amount = Translate("Amount") + ": " + AmountText(order->PaidSum.Value());
    header.Table = Translate("Table") + ": " + order->GetTableName();
    header.Waiter = Translate("Waiter") + ": " + order->GetMainWaiterName();
    std::string holders, cards;
    HoldersAndCards(holders, cards);
    header.ShowHolder = !cards.empty();
    if (header.ShowHolder) {
      header.Holder = Translate("Holder") + ": " + holders;
      header.CardCode = Translate("Card Code") + ": " + cards;
    }
  }
  const tPrintCheckItem* check = CurrentPrintCheck();
  header.InvoiceBold = check && check->InvoiceUNI != 0;
  return header;
}

void TViewReceiptModel::PrintMaket() {
  if (lines_.empty()) return;
  const int32_t ident = GetParameterShortValue(kParamReceiptMaket, 0);
  if (ident == 0) ProcessErrorDescr(eParameterMissing, {TVarRec("ReceiptMaket")});
  // Waits for the layouts; a missing one raises the reference model's not-found error.
  auto* maket = ObjectAs<TMaket>(FindItemByRefNo(kMaketsRefNo, ident, true));
  if (!maket) throw Exception(Format("Layout %d is not a layout", {ident}));
  TObject* subject = CurrentPrintCheck();
  if (!subject) subject = order_;
  TReceiptDataSource source;
  ScopeExit detach([this] { report_->SetDataSource(nullptr); });
  source.DefineDataSets();
  if (TVQ7Document* document = maket->GetDocumentItem()) source.Document = document->GetIdent();
  source.Fill(subject);
  if (maket->GetMaketFlag(mfGraphMaket)) {
    // A graphic layout gets the data as text, its link fields' "_Ident" companions added.
    source.AddIdentFields();
    PrintGraphMaket(ident, source.SaveToString(2), 1);
    return;
  }
  // A missing charset parameter reads as the default charset.
  report_->Printer()->MainCharset = GetParameterShortValue(kParamMainCharset, 1);
  report_->Printer()->AltCharset = GetParameterShortValue(kParamAltCharset, 1);
  report_->SetDataSource(&source);
  report_->LoadFromString(maket->GetMaketText());
  report_->MaketName = maket->GetName();
  PreviewReport(*report_);
}

void TViewReceiptModel::Invoice() {
  tPrintCheckItem* check = CurrentPrintCheck();
  if (!check || !order_) return;
  if (check->InvoiceUNI != 0) {
    const std::string text = server_.GetInvoiceData(cashGroup_, check->InvoiceUNI);
    if (!text.empty() && dialogs_.AskYesNo(Translate(
                             "There are a existing invoice for this receipt. Do you want to print this invoice?"))) {
      PreviewText(*report_, text);
      return;
    }
  }
  PrintInvoice(*order_, cashGroup_, *check);
}

std::string TViewReceiptModel::BillsStatement() const {
  // Formatted from integers only.
  return Format(
      "select b.OPERATION, * from \r\nPRINTEDDOCUMENTS a, OPERATIONLOG b \r\nwhere (a.OPERATIONID = b.SIFR) and "
      "(a.MIDSERVER = b.MIDSERVER) and (b.OPERATION = 461) and \r\n(b.MIDSERVER = %d) and (b.VISIT = %d) and "
      "(b.ORDERIDENT = %d) \r\norder by a.PRINTEDTIME",
      {cashGroup_, visit_ ? visit_->GetIdent() : 0, order_ ? order_->GetOrderIdent() : 0});
}

void TViewReceiptModel::Bills() {
  const TSQLRows bills = SQLQuery(BillsStatement(), kViewerSQLTimeOut);
  if (bills.Rows.empty()) {
    dialogs_.ShowMessage(TMessageKind::Information, Translate("No bills found."));
  } else if (bills.Rows.size() == 1) {
    ShowBill(bills.Rows[0][size_t(bills.Column("data"))], *report_);
  } else {
    ViewBills(bills, *report_);
  }
}

tErrorDescr eParameterMissing{
    .Code = 630, .Raise = 1, .NoLastError = 1, .Format = "The value of the parameter '%s' is not specified."};

}  // namespace vq
