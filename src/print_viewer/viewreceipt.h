// The receipt viewer's model: a closed receipt fetched from the cash server
// that holds it, rebuilt in the check model, its lines as the check view
// lists them, the header of the current line's order, and the roads from
// there: the receipt through its layout, the invoice, the printed bills.
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtl/datetime.h"

namespace vq {

class TCheckItem;
class TOrder;
class TOrderSession;
class TOrderSessions;
class TVisit;
class TPDReport;
class TUserDialogs;
class tPrintCheckItem;

// What the viewer asks the server that holds the receipt.
class TReceiptServer {
 public:
  virtual ~TReceiptServer() = default;
  // RefGetReceiptData: the visit's text, the order sessions' text and, when
  // present, the UNI of the printed check asked for.
  virtual std::vector<std::string> GetReceiptData(int32_t cashGroup, const std::string& receipt,
                                                  const std::string& orderName, int32_t shift, int32_t shiftDay,
                                                  const std::string& invoice) = 0;
  // RefGetInvoiceData: the kept text of an invoice; empty when none.
  virtual std::string GetInvoiceData(int32_t cashGroup, int32_t invoiceUNI) = 0;
};

// The order in which a receipt's sessions are shown (negative: a first):
// by order (a whole-visit order last), a check session last, a session still
// taking money last, then by remind moment (now for pfNow) to the minute,
// remind and ready flags, state and UNI.
int CompareSessions(const TOrderSession* a, const TOrderSession* b, TDateTime now);

// The calls over the network kernel to the named server (300,000 ms each);
// failures raise the reference model's remote-call exception.
std::unique_ptr<TReceiptServer> RemoteReceiptServer(const std::string& serverName);

class TViewReceiptModel {
 public:
  TViewReceiptModel(TReceiptServer& server, TUserDialogs& dialogs);
  ~TViewReceiptModel();

  // Fetches and rebuilds the receipt (or, without a receipt number, the
  // order of that name). Raises 626 / 660 when the server has none.
  void Open(int32_t cashGroup, const std::string& receipt, const std::string& invoice, const std::string& shiftDate,
            const std::string& shiftNumber, const std::string& orderName);

  const std::string& Caption() const { return caption_; }
  // Sessions that have lines (all when none has), each followed by its lines.
  const std::vector<TCheckItem*>& Lines() const { return lines_; }
  int32_t Current() const { return current_; }
  void SetCurrent(int32_t index);
  int32_t PrintedChecks() const { return printedChecks_; }
  TOrder* Order() const { return order_; }
  TPDReport& Report() const { return *report_; }

  struct THeader {
    std::string Order, Amount, Table, Waiter, Holder, CardCode;
    bool ShowHolder = false;
    bool InvoiceBold = false;
  };
  // The header of the current line's order.
  THeader Header() const;
  // Holders and card codes of the discount and pay lines, each once.
  void HoldersAndCards(std::string& holders, std::string& cards) const;
  // The nearest printed check, before the current line first; not deleted.
  tPrintCheckItem* CurrentPrintCheck() const;

  // The receipt through the layout of system parameter 67, previewed.
  void PrintMaket();
  // The kept invoice when the user wants it, else a new one.
  void Invoice();
  // The statement of the printed bills of the shown order.
  std::string BillsStatement() const;
  // Shows the printed bills: one previewed, several listed, none a message.
  void Bills();

 private:
  TReceiptServer& server_;
  TUserDialogs& dialogs_;
  int32_t cashGroup_ = 0;
  std::string caption_;
  std::unique_ptr<TVisit> visit_;
  TOrder* order_ = nullptr;
  std::vector<TCheckItem*> lines_;
  int32_t current_ = 0;
  int32_t printedChecks_ = 0;
  std::unique_ptr<TPDReport> report_;
};

struct tErrorDescr;
// A system parameter the receipt views need is not set (630, raises).
extern tErrorDescr eParameterMissing;

}  // namespace vq
