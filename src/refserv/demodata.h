// The demo reference data of a new server: a small restaurant chain (two
// restaurants with halls and tables, a menu of a few hundred dishes in
// categories with modifiers and prices, taxes, currencies, discounts, roles
// and employees), made through the domain classes: every item is created,
// filled and posted as an editor would, so each class's rules check it and
// it is stored in the served collections' database.
#pragma once

#include <cstdint>
#include <string>

namespace vq {

struct TDemoDataCounts {
  int Items = 0;
  int Dishes = 0;
};

// The sizes of the demo.
inline constexpr int kDemoCategories = 8;
inline constexpr int kDemoDishesPerCategory = 40;
inline constexpr int kDemoTablesPerHall = 10;
// The chain's collection rights, privilege numbers as every station tests
// them: to view, to edit, to delete.
inline constexpr std::int32_t kDemoViewPrivilege = 240;
inline constexpr std::int32_t kDemoEditPrivilege = 241;
inline constexpr std::int32_t kDemoDeletePrivilege = 242;

// The staff who log in besides the administrator, each an employee of that
// ident in that role: a manager of the first restaurant and four waiters.
struct TDemoLogin {
  std::int32_t Ident;
  const char* Name;
  std::int32_t Role;
};
inline constexpr std::int32_t kDemoAdminRole = 11;  // "Administrators 1"
inline constexpr TDemoLogin kDemoStaff[] = {
    {10, "Maria", 13}, {100, "Anna", 12}, {101, "Ben", 22}, {102, "Clara", 12}, {103, "David", 22}};

// Fills the registered, loaded, empty collections; adminIdent is the
// employee the server's administrator logs in as, adminName its name.
// Raises on the first item a rule refuses.
TDemoDataCounts BuildDemoData(std::int32_t adminIdent, const std::string& adminName);

// The reporting side: PostgreSQL dialect and configuration, the sales check
// table, its cube scheme and the sales cubes.
inline constexpr std::int32_t kDemoPostgresDialect = 2;
inline constexpr std::int32_t kDemoReportConfig = 1;
inline constexpr std::int32_t kDemoSalesTable = 300;  // above every collection number: a check table
inline constexpr std::int32_t kDemoSalesScheme = 1;
inline constexpr std::int32_t kDemoFirstCube = 1;
void BuildOlapDemo();

// The menu classification "Kitchen" with its "Cold kitchen" and "Hot kitchen"
// categories; the dishes of menu categories 1-4 are placed in them. Answers
// the number of items made.
inline constexpr std::int32_t kDemoKitchenClassification = 256;
inline constexpr std::int32_t kDemoColdCategory = 257;
inline constexpr std::int32_t kDemoHotCategory = 258;
int BuildClassificationDemo();

}  // namespace vq
