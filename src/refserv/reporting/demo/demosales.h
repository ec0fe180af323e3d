// The demo chain's sales history and what the report server builds from it:
// the rows of each sales cube's view, kept as the cube's built data by
// --init-demo, and the sales table with the cubes' views written into a
// reporting database by --init-reporting. The history runs up to the day
// the demo is made, so its reports show sales for their default periods;
// the same day gives the same history.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "refserv/reportinghooks.h"
#include "rtl/datetime.h"

namespace vq {

class TMemoryTable;
class Tvq7OlapCube;
class TVQ7dbSQL;

struct TDemoSale {
  std::string Dish, Restaurant, Waiter;
  double SaleDate = 0;  // TDateTime days
  int32_t Cents = 0;    // SUMMA in hundredths
  int32_t Qnt = 0;
};

// The moment the demo's sales run up to: the setting kDemoSalesUntilSetting
// (reportinghooks.h), a day (yyyy-mm-dd, the whole day) or a moment
// (yyyy-mm-dd hh:nn:ss); else now by the program's clock, which the setting
// then keeps, so one run's parts agree even across midnight. A setting that
// is neither raises.
TDateTime DemoSalesUntil();
// The 90 days up to the day of until, 40 sales a day of one to four
// portions, by the four waiters in the two restaurants with halls, of every
// demo dish, without the sales after until; the same sales for any last day
// but for their dates.
std::vector<TDemoSale> DemoSalesHistory(TDateTime until);
// The demo cubes whose data the history gives.
std::vector<int32_t> DemoSalesCubes();
// The rows of a demo cube's view over the sales: a column per field, named
// by its data alias, as the view "vvq7CubeView<cube>" of the reporting
// database has them. Raises for another cube.
TMemoryTable DemoCubeRows(int32_t cube, const std::vector<TDemoSale>& sales);
// The structure of a demo sales cube over its view's columns: a dimension
// per field (named by its split alias, reading its data alias, with its
// modifier) and a fact per field the view holds; calculated facts are left
// out. Raises for another cube.
std::string DemoCubeStructure(Tvq7OlapCube& cube);
// Stores each demo cube's structure as its blob "struct" and its rows as its built data on the demo report server
// (the demo collections are loaded).
void StoreDemoCubeData();
// Writes the table "sales" (up to DemoSalesUntil) and the views of the demo
// cubes into the PostgreSQL database of the connection text, replacing them,
// and the bills of the demo receipts (InitReportingBills).
void InitReportingDatabase(const std::string& connection);
// Replaces the tables printeddocuments and operationlog with the bills
// printed for the demo receipts' order, and employees and roles with the
// demo's staff and their roles.
void InitReportingBills(TVQ7dbSQL& db);

}  // namespace vq
