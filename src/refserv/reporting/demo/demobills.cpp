// The reporting database's side of the demo receipts: the bills the
// Riverside cash station printed for the kept order (one by a waiter who has
// since left), the operation log that names them, and the employees and
// roles the bills viewer names their printers by.
#include <memory>

#include "olap/sql/sqlsupp.h"
#include "refserv/demo/demodata.h"
#include "refserv/reporting/demo/demosales.h"
#include "rtl/format.h"

namespace vq {

namespace {

constexpr int32_t kBillOperation = 461;
constexpr int32_t kLeftEmployee = 104;  // printed a bill, then left: not in the employees table

struct TDemoBill {
  int32_t Operation;  // the operation log's ident
  int32_t Kind;
  const char* Time;
  int32_t Employee, Role;
  const char* Lines;  // the printed lines' elements
};

constexpr TDemoBill kBills[] = {
    {5001, kBillOperation, "2026-11-20 19:52:10", 100, 12,
     "<L Text=\"BILL  table 103\"/><L Text=\"Guests 2\"/><L Text=\"To pay 25.27\"/>"},
    {5002, kBillOperation, "2026-11-20 20:04:45", kLeftEmployee, 12,
     "<L Text=\"BILL  table 103 (again)\"/><L Text=\"To pay 25.27\"/>"},
    // Another operation on the order: not a bill.
    {5003, 460, "2026-11-20 20:15:00", 100, 12, "<L Text=\"RECEIPT\"/>"},
};

}  // namespace

void InitReportingBills(TVQ7dbSQL& db) {
  for (const char* table : {"printeddocuments", "operationlog", "employees", "roles"})
    db.ExecuteSQL(Format("drop table if exists %s", {table}), 70);
  db.ExecuteSQL(
      "create table printeddocuments (operationid integer, midserver integer, printedtime timestamp, "
      "operator integer, operatorrole integer, data text)",
      70);
  db.ExecuteSQL(
      "create table operationlog (sifr integer, midserver integer, operation integer, visit integer, "
      "orderident integer)",
      70);
  db.ExecuteSQL("create table employees (sifr integer, name varchar(60))", 70);
  db.ExecuteSQL("create table roles (sifr integer, name varchar(60))", 70);
  // The texts are this file's own constants, free of quotes.
  for (const TDemoBill& b : kBills) {
    db.ExecuteSQL(Format("insert into operationlog values (%d, %d, %d, %d, %d)",
                         {b.Operation, kDemoReceiptCashGroup, b.Kind, kDemoReceiptVisit, kDemoReceiptOrder}),
                  70);
    db.ExecuteSQL(Format("insert into printeddocuments values (%d, %d, timestamp '%s', %d, %d, "
                         "'<PRINTUNFISCAL><Unfiscal>%s</Unfiscal></PRINTUNFISCAL>')",
                         {b.Operation, kDemoReceiptCashGroup, b.Time, b.Employee, b.Role, b.Lines}),
                  70);
  }
  for (const TDemoLogin& staff : kDemoStaff)
    db.ExecuteSQL(Format("insert into employees values (%d, '%s')", {staff.Ident, staff.Name}), 70);
  for (const auto& [ident, name] : {std::pair{12, "Waiters 1"}, {13, "Managers 1"}, {22, "Waiters 2"}})
    db.ExecuteSQL(Format("insert into roles values (%d, '%s')", {ident, name}), 70);
}

}  // namespace vq
