#include "refserv/refservreceipts.h"

#include "core/security/passwordkeys.h"
#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/values/varrecut.h"
#include "localdb/base/dataset.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refserv/refservfuncs.h"
#include "refserv/refservlogin.h"
#include "rtl/varrec.h"

namespace vq {

namespace {

const TVQDBIntf& ReceiptsDb() { return TvqdbSQLiteCMN::Class(); }

bool IsText(const TVarRec& value) {
  return value.VType == vtString || value.VType == vtAnsiString || value.VType == vtWideString ||
         value.VType == vtChar || value.VType == vtWideChar;
}

// The arguments' kinds, in order: 'i' an integer, 's' a text of at most
// kMaxReceiptKeyChars bytes; anything else is refused as unreadable.
void CheckArguments(const char* function, const TArrayOfConst& args, const std::string& kinds) {
  bool good = args.size() == kinds.size();
  for (std::size_t i = 0; good && i < kinds.size(); ++i)
    good = kinds[i] == 'i' ? args[i].VType == vtInteger
                           : IsText(args[i]) && GetConstArgStr(args, int(i), "").size() <= kMaxReceiptKeyChars;
  if (!good) ProcessErrorDescr(eBadRequest, {TVarRec(std::string(function))});
}

struct TFound {
  std::int32_t Visit = 0, OrderIdent = 0, UNI = 0;
};

// The printed check a receipt number (and, when given, its shift, shift day
// and invoice number) names at the cash server; the latest when several do.
bool FindCheck(std::int32_t cashGroup, const std::string& receipt, std::int32_t shift, std::int32_t shiftDay,
               const std::string& invoice, TFound& found) {
  auto rows = ReceiptsDb().executeQuery(
      TRefsBaseIntf::GetAlias(),
      "SELECT [VISIT], [ORDERIDENT], [UNI] FROM [PRIV].[RECEIPTCHECKS] WHERE [CASHGROUP] = :G "
      "AND (:R = '' OR [CHECKNUM] = :R) AND (:S = 0 OR [SHIFT] = :S) AND (:D = 0 OR [SHIFTDAY] = :D) "
      "AND (:I = '' OR [INVOICENUM] = :I) ORDER BY [SHIFTDAY] DESC, [VISIT] DESC, [UNI] DESC LIMIT 1",
      {TVarRec(cashGroup), TVarRec(receipt), TVarRec(shift), TVarRec(shiftDay), TVarRec(invoice)});
  rows->First();
  if (rows->Eof()) return false;
  found = {rows->Fields(0).AsInteger(), rows->Fields(1).AsInteger(), rows->Fields(2).AsInteger()};
  return true;
}

// The latest kept order of that name at the cash server.
bool FindOrder(std::int32_t cashGroup, const std::string& orderName, TFound& found) {
  auto rows = ReceiptsDb().executeQuery(TRefsBaseIntf::GetAlias(),
                                        "SELECT [VISIT], [ORDERIDENT] FROM [PRIV].[RECEIPTS] WHERE [CASHGROUP] = :G "
                                        "AND [ORDERNAME] = :O ORDER BY [VISIT] DESC, [ORDERIDENT] DESC LIMIT 1",
                                        {TVarRec(cashGroup), TVarRec(orderName)});
  rows->First();
  if (rows->Eof()) return false;
  found = {rows->Fields(0).AsInteger(), rows->Fields(1).AsInteger(), 0};
  return true;
}

void GetReceiptData(const TArrayOfConst& args, TArrayOfConst& results) {
  CheckSessionPrivilege(kPrivViewReceipts);
  CheckArguments(kRefGetReceiptData, args, "issiis");
  const std::int32_t cashGroup = GetConstArgInt(args, 0, 0);
  const std::string receipt = GetConstArgStr(args, 1, "");
  const std::string orderName = GetConstArgStr(args, 2, "");
  const std::int32_t shift = GetConstArgInt(args, 3, 0);
  const std::int32_t shiftDay = GetConstArgInt(args, 4, 0);
  const std::string invoice = GetConstArgStr(args, 5, "");
  TFound found;
  // A receipt number names a printed check; without one the order name names
  // the order, and without both an invoice number names its check.
  const bool known = !receipt.empty()     ? FindCheck(cashGroup, receipt, shift, shiftDay, invoice, found)
                     : !orderName.empty() ? FindOrder(cashGroup, orderName, found)
                     : !invoice.empty()   ? FindCheck(cashGroup, "", shift, shiftDay, invoice, found)
                                          : false;
  if (!known) {
    results = {TVarRec(std::string()), TVarRec(std::string())};
    return;
  }
  auto rows = ReceiptsDb().executeQuery(
      TRefsBaseIntf::GetAlias(),
      "SELECT [VISITDATA], [SESSIONSDATA] FROM [PRIV].[RECEIPTS] WHERE [CASHGROUP] = :G AND [VISIT] = :V "
      "AND [ORDERIDENT] = :O",
      {TVarRec(cashGroup), TVarRec(found.Visit), TVarRec(found.OrderIdent)});
  rows->First();
  if (rows->Eof()) {
    results = {TVarRec(std::string()), TVarRec(std::string())};
    return;
  }
  results = {TVarRec(HexToBytes(rows->Fields(0).AsString())), TVarRec(HexToBytes(rows->Fields(1).AsString()))};
  if (found.UNI != 0) results.emplace_back(found.UNI);
}

void GetInvoiceData(const TArrayOfConst& args, TArrayOfConst& results) {
  CheckSessionPrivilege(kPrivViewReceipts);
  CheckArguments(kRefGetInvoiceData, args, "ii");
  auto rows = ReceiptsDb().executeQuery(
      TRefsBaseIntf::GetAlias(),
      "SELECT [INVOICETEXT] FROM [PRIV].[RECEIPTCHECKS] WHERE [CASHGROUP] = :G AND [INVOICEUNI] = :U "
      "AND [INVOICEUNI] <> 0 LIMIT 1",
      {TVarRec(GetConstArgInt(args, 0, 0)), TVarRec(GetConstArgInt(args, 1, 0))});
  rows->First();
  results = {TVarRec(rows->Eof() ? std::string() : rows->Fields(0).AsString())};
}

}  // namespace

void RegisterReceiptFunctions() {
  const std::string& alias = TRefsBaseIntf::GetAlias();
  // The stored streams are kept as hex text, so their bytes survive any column affinity.
  ReceiptsDb().executeCommand(alias,
                              "CREATE TABLE IF NOT EXISTS [PRIV].[RECEIPTS] ([CASHGROUP] INTEGER, [VISIT] INTEGER, "
                              "[ORDERIDENT] INTEGER, [ORDERNAME] TEXT, [VISITDATA] TEXT, [SESSIONSDATA] TEXT, "
                              "PRIMARY KEY ([CASHGROUP], [VISIT], [ORDERIDENT]))",
                              {});
  ReceiptsDb().executeCommand(alias,
                              "CREATE TABLE IF NOT EXISTS [PRIV].[RECEIPTCHECKS] ([CASHGROUP] INTEGER, [VISIT] "
                              "INTEGER, [ORDERIDENT] INTEGER, [UNI] INTEGER, [CHECKNUM] TEXT, [SHIFT] INTEGER, "
                              "[SHIFTDAY] INTEGER, [INVOICENUM] TEXT, [INVOICEUNI] INTEGER, [INVOICETEXT] TEXT, "
                              "PRIMARY KEY ([CASHGROUP], [VISIT], [ORDERIDENT], [UNI]))",
                              {});
  RegisterOwnServerFunction(kRefGetReceiptData, GetReceiptData);
  RegisterOwnServerFunction(kRefGetInvoiceData, GetInvoiceData);
}

void KeepReceipt(const TKeptReceipt& receipt) {
  const std::string& alias = TRefsBaseIntf::GetAlias();
  const TArrayOfConst key{TVarRec(receipt.CashGroup), TVarRec(receipt.Visit), TVarRec(receipt.OrderIdent)};
  ReceiptsDb().executeCommand(
      alias, "DELETE FROM [PRIV].[RECEIPTCHECKS] WHERE [CASHGROUP] = :G AND [VISIT] = :V AND [ORDERIDENT] = :O", key);
  ReceiptsDb().executeCommand(
      alias,
      "INSERT OR REPLACE INTO [PRIV].[RECEIPTS] ([CASHGROUP], [VISIT], [ORDERIDENT], "
      "[ORDERNAME], [VISITDATA], [SESSIONSDATA]) VALUES (:G, :V, :O, :N, :VD, :SD)",
      {TVarRec(receipt.CashGroup), TVarRec(receipt.Visit), TVarRec(receipt.OrderIdent), TVarRec(receipt.OrderName),
       TVarRec(BytesToHex(receipt.VisitData)), TVarRec(BytesToHex(receipt.SessionsData))});
  for (const TKeptCheck& check : receipt.Checks)
    ReceiptsDb().executeCommand(
        alias,
        "INSERT INTO [PRIV].[RECEIPTCHECKS] ([CASHGROUP], [VISIT], [ORDERIDENT], [UNI], [CHECKNUM], [SHIFT], "
        "[SHIFTDAY], [INVOICENUM], [INVOICEUNI], [INVOICETEXT]) VALUES (:G, :V, :O, :U, :C, :S, :D, :IN, :IU, :IT)",
        {TVarRec(receipt.CashGroup), TVarRec(receipt.Visit), TVarRec(receipt.OrderIdent), TVarRec(check.UNI),
         TVarRec(check.CheckNum), TVarRec(check.Shift), TVarRec(check.ShiftDay), TVarRec(check.InvoiceNum),
         TVarRec(check.InvoiceUNI), TVarRec(check.InvoiceText)});
}

}  // namespace vq
