// The printed-bills viewer: the bills (pre-checks) the cash stations logged
// with their printed text, listed with print time, user and role, each shown
// in the print preview; and SQLQuery, through which the viewers read the
// central database. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/hook.h"
#include "rtl/sysutils.h"

namespace vq {

class TPDReport;

// The wait of the viewers' statements (24 hours).
inline constexpr int32_t kViewerSQLTimeOut = 86400000;

// The rows of a statement as text, columns by name.
struct TSQLRows {
  std::vector<std::string> Columns;
  std::vector<std::vector<std::string>> Rows;
  // The column of that name (any letter case); raises without one.
  int32_t Column(const std::string& name) const;
};

// Runs a statement on the reference server (RPCSQLExecDX with the text and
// mode "0") and returns its rows. The program installs the OLAP engine's
// call; without it every statement fails.
inline Hook<TSQLRows(const std::string& text, const std::string& mode, int32_t timeOut)> SQLQueryHook{
    [](const std::string&, const std::string&, int32_t) -> TSQLRows {
      throw Exception("RPCSQLExecDX: no report server call is installed");
    }};

// The rows of a statement; remote-call failures raise.
TSQLRows SQLQuery(const std::string& text, int32_t timeOut);

// The printed lines of a bill's XML (PRINTUNFISCAL/Unfiscal/*, attribute
// Text), one page of `width` columns and one row each; empty without them.
// Text that does not parse raises.
std::string BillTextFromXml(const std::string& data, int32_t width);

// The names of an employee and of a role by ident ("[Unknown]" without a
// row; several rows joined with "; ").
void GetUserAndRole(int32_t employee, int32_t role, std::string& user, std::string& roleText);

// Previews the bill's text with the report's printer settings; an empty
// text, or one without printed lines, shows nothing.
void ShowBill(const std::string& data, TPDReport& report);

// The list of the window: one row per printed document.
class TViewBillsModel {
 public:
  struct TRow {
    std::string Time, User, Role;
  };
  explicit TViewBillsModel(TPDReport& report) : report_(report) {}
  // Reads printedtime, operator, operatorrole and data of every row.
  void FillBills(const TSQLRows& bills);
  const std::vector<TRow>& Rows() const { return rows_; }
  const std::vector<std::string>& BillTexts() const { return billTexts_; }
  // The selected row; -1 for none (the first after filling).
  int32_t Selected = -1;
  bool CanViewBill() const { return Selected >= 0 && Selected < int32_t(rows_.size()); }
  void ViewBill();
  TPDReport& Report() const { return report_; }

 private:
  TPDReport& report_;
  std::vector<TRow> rows_;
  std::vector<std::string> billTexts_;
};

// The modal window over a filled model (scriptable through the dialogs).
void ShowViewBillsWindow(TViewBillsModel* model);
// Lists the printed documents and lets the user view them.
void ViewBills(const TSQLRows& bills, TPDReport& report);

}  // namespace vq
