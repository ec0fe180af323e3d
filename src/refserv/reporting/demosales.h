// The demo chain's sales history and what the report server builds from it:
// the rows of each sales cube's view, kept as the cube's built data by
// --init-demo, and the sales table with the cubes' views written into a
// reporting database by --init-reporting. The same history every time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// 90 days from 2026-09-01, 40 sales a day, by the four waiters in the two
// restaurants with halls, of every demo dish.
std::vector<TDemoSale> DemoSalesHistory();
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
// Writes the table "sales" and the views of the demo cubes into the
// PostgreSQL database of the connection text, replacing them, and the bills
// of the demo receipts (InitReportingBills).
void InitReportingDatabase(const std::string& connection);
// Replaces the tables printeddocuments and operationlog with the bills
// printed for the demo receipts' order, and employees and roles with the
// demo's staff and their roles.
void InitReportingBills(TVQ7dbSQL& db);

}  // namespace vq
