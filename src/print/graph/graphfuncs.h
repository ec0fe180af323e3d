// Reference data for graphic documents' expressions: item classes, items by
// number or code, the layout's variables and amounts in Russian words. The
// functions reach the reference data only through callbacks the layout
// editor and the graphic printing install while a layout is open; without
// them lookups answer nothing and the variables are unknown.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rtl/forward.h"
#include "rtl/hook.h"

namespace vq {

// What a callback answers: an item (the object the scripts receive), or for
// "RefItemClasses" an item class; Name is the item's or the class's name.
struct TReportItem {
  TObject* Object = nullptr;
  TClass Class = nullptr;
  std::string Name;
};

struct TReportDataCallbacks {
  // "RefItemClasses" with positions 0, 1, ... gives the item classes.
  std::function<std::optional<TReportItem>(const std::string& colName, int32_t number)> ItemByNumber;
  std::function<std::optional<TReportItem>(const std::string& colName, int32_t code)> ItemByCode;
  // False for a variable it does not know.
  std::function<bool(const std::string& name, std::string& value)> VariableValue;
};

// The reference data a layout of that name reaches while it prints or is
// edited; start-up fills it, none by default.
inline Hook<std::optional<TReportDataCallbacks>(const std::string& maketName)> ReportDataCallbacksHook{
    [](const std::string&) { return std::optional<TReportDataCallbacks>{}; }};

// Installs all three together; none clears them.
void SetReportDataCallbacks(std::optional<TReportDataCallbacks> callbacks);
bool ReportDataCallbacksInstalled();

// Installs the callbacks for its lifetime and clears them after, whatever
// happens in between.
class TReportDataScope {
 public:
  explicit TReportDataScope(TReportDataCallbacks callbacks) { SetReportDataCallbacks(std::move(callbacks)); }
  ~TReportDataScope() { SetReportDataCallbacks(std::nullopt); }
  TReportDataScope(const TReportDataScope&) = delete;
  TReportDataScope& operator=(const TReportDataScope&) = delete;
};

// The items the item-by-number and item-by-code callbacks answer; null
// without one or for an unknown item.
TObject* ReportItemBySIFRNum(const std::string& colName, int32_t sifr);
TObject* ReportItemByCodeNum(const std::string& colName, int32_t code);
// The same as object handles (ObjectToHandle), as expressions receive them; 0 for none.
int64_t GetItemBySIFRNum(const std::string& colName, int32_t sifr);
int64_t GetItemByCodeNum(const std::string& colName, int32_t code);
// The classes asked of "RefItemClasses" from position 0 until none answers.
std::vector<TClass> ReportItemClasses();

// "RestaurantAddr", "RestaurantName", "RestaurantCode" and "MaketName" when
// the callback knows them, at most 4,096 characters each.
inline constexpr size_t kReportVariableMax = 4096;
bool ReportVariable(const std::string& name, std::string& value);
std::vector<std::string> KnownReportVariables();

// An amount of money in words: roubles in words, kopecks in two digits
// ("одна тысяча двести тридцать четыре рубля 56 копеек").
std::string ToWordsRU(double amount);
// The number words of a digit string; gender 'm', 'f' or any other for neuter.
std::string NumberWordsRU(const std::string& digits, char gender);

// Adds GETITEMBYSIFRNUM, GETITEMBYCODENUM and TOWORDSRU to the graphic
// document's functions; once at start-up.
void RegisterReportFunctions();

}  // namespace vq
