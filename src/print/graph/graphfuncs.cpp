#include "print/graph/graphfuncs.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>

#include "print/graph/graphreport.h"
#include "rtl/objecthandles.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

std::mutex& CallbackMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<const TReportDataCallbacks>& Installed() {
  static std::shared_ptr<const TReportDataCallbacks> callbacks;
  return callbacks;
}

// A copy to call outside the lock: a callback may wait for a collection's load.
std::shared_ptr<const TReportDataCallbacks> Current() {
  std::lock_guard lock(CallbackMutex());
  return Installed();
}

TObject* ObjectOf(const std::optional<TReportItem>& item) { return item ? item->Object : nullptr; }

// --- words

const char* const kUnits[] = {"", "", "", "три ", "четыре ", "пять ", "шесть ", "семь ", "восемь ", "девять "};
const char* const kTeens[] = {"десять ",     "одиннадцать ", "двенадцать ", "тринадцать ",   "четырнадцать ",
                              "пятнадцать ", "шестнадцать ", "семнадцать ", "восемнадцать ", "девятнадцать "};
const char* const kTens[] = {
    "",          "", "двадцать ", "тридцать ", "сорок ", "пятьдесят ", "шестьдесят ", "семьдесят ", "восемьдесят ",
    "девяносто "};
const char* const kHundreds[] = {"",         "сто ",      "двести ",  "триста ",    "четыреста ",
                                 "пятьсот ", "шестьсот ", "семьсот ", "восемьсот ", "девятьсот "};
// One-form, few-form, many-form of each group above the units.
const char* const kGroups[][3] = {
    {"", "", ""},
    {"тысяча ", "тысячи ", "тысяч "},
    {"миллион ", "миллиона ", "миллионов "},
    {"миллиард ", "миллиарда ", "миллиардов "},
    {"триллион ", "триллиона ", "триллионов "},
    {"квадрильон ", "квадрильона ", "квадрильонов "},
    {"квинтильон ", "квинтильона ", "квинтильонов "},
    {"сикстильон ", "сикстильона ", "сикстильонов "},
    {"септильон ", "септильона ", "септильонов "},
    {"октильон ", "октильона ", "октильонов "},
    {"многольён ", "многольёна ", "многольёнов "},
};

int Digit(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

std::string GroupWords(const std::string& group, size_t index, char gender) {
  const char hundreds = group[0], tens = group[1], units = group[2];
  const int form = tens == '1' ? 2 : units == '1' ? 0 : (units >= '2' && units <= '4') ? 1 : 2;
  const char g = index == 1 ? 'f' : index >= 2 ? 'm' : gender;
  std::string unitText;
  if (tens == '1') {
    unitText = kTeens[Digit(units)];
  } else if (units == '1') {
    unitText = g == 'f' ? "одна " : g == 'm' ? "один " : "одно ";
  } else if (units == '2') {
    unitText = g == 'f' ? "две " : "два ";
  } else {
    unitText = kUnits[Digit(units)];
  }
  return std::string(kHundreds[Digit(hundreds)]) + kTens[Digit(tens)] + unitText +
         kGroups[std::min<size_t>(index, 10)][form];
}

// The form for the digits' last two characters appended to the words.
std::string WithUnit(const std::string& digits, const std::string& words, const char* one, const char* few,
                     const char* many) {
  if (words.empty()) return {};
  const char last = digits.empty() ? '0' : digits.back();
  const char prev = digits.size() < 2 ? '0' : digits[digits.size() - 2];
  if (prev == '1') return words + many;
  if (last == '1') return words + one;
  if (last >= '2' && last <= '4') return words + few;
  return words + many;
}

// Adds one to a digit string, an optional "-" kept in front.
std::string Increment(std::string digits) {
  size_t k = digits.size();
  while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
  if (k == 0 || digits[k - 1] == '-')
    digits.insert(k, "1");
  else
    ++digits[k - 1];
  return digits;
}

// The amount as integer digits and exactly two kopeck digits, rounded half
// up from its 15-digit decimal form, never with an exponent.
void SplitAmount(double amount, std::string& whole, std::string& kopecks) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, amount, std::chars_format::general, 15);
  std::string text(buf, r.ptr);
  if (text.find_first_of("eE") != std::string::npos) {
    r = std::to_chars(buf, buf + sizeof buf, amount, std::chars_format::fixed, 2);
    text.assign(buf, r.ptr);
  }
  const size_t dot = text.find('.');
  whole = text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
  const bool up = fraction.size() > 2 && fraction[2] >= '5';
  fraction = (fraction + "00").substr(0, 2);
  if (up) {
    if (fraction == "99") {
      fraction = "00";
      whole = Increment(whole);
    } else {
      fraction = Increment(fraction);
    }
  }
  kopecks = fraction;
}

}  // namespace

void SetReportDataCallbacks(std::optional<TReportDataCallbacks> callbacks) {
  std::lock_guard lock(CallbackMutex());
  Installed() = callbacks ? std::make_shared<const TReportDataCallbacks>(std::move(*callbacks)) : nullptr;
}

bool ReportDataCallbacksInstalled() { return Current() != nullptr; }

TObject* ReportItemBySIFRNum(const std::string& colName, int32_t sifr) {
  const auto c = Current();
  return c && c->ItemByNumber ? ObjectOf(c->ItemByNumber(colName, sifr)) : nullptr;
}

TObject* ReportItemByCodeNum(const std::string& colName, int32_t code) {
  const auto c = Current();
  return c && c->ItemByCode ? ObjectOf(c->ItemByCode(colName, code)) : nullptr;
}

int64_t GetItemBySIFRNum(const std::string& colName, int32_t sifr) {
  return ObjectToHandle(ReportItemBySIFRNum(colName, sifr));
}

int64_t GetItemByCodeNum(const std::string& colName, int32_t code) {
  return ObjectToHandle(ReportItemByCodeNum(colName, code));
}

std::vector<TClass> ReportItemClasses() {
  std::vector<TClass> classes;
  const auto c = Current();
  if (!c || !c->ItemByNumber) return classes;
  for (int32_t k = 0;; ++k) {
    const auto item = c->ItemByNumber("RefItemClasses", k);
    if (!item || !item->Class) break;
    classes.push_back(item->Class);
  }
  return classes;
}

bool ReportVariable(const std::string& name, std::string& value) {
  const auto c = Current();
  std::string answer;
  if (!c || !c->VariableValue || !c->VariableValue(name, answer)) return false;
  if (answer.size() > kReportVariableMax) answer.resize(kReportVariableMax);
  value = std::move(answer);
  return true;
}

std::vector<std::string> KnownReportVariables() {
  std::vector<std::string> known;
  for (const char* name : {"RestaurantAddr", "RestaurantName", "RestaurantCode", "MaketName"}) {
    std::string value;
    if (ReportVariable(name, value)) known.emplace_back(name);
  }
  return known;
}

std::string NumberWordsRU(const std::string& digits, char gender) {
  if (digits.empty()) return "Нуль";
  std::string rest = digits;
  std::string sign;
  if (rest[0] == '-') {
    rest = Trim(rest.substr(1));
    sign = "минус ";
  }
  const size_t n = rest.size();
  if (rest.size() < 35) rest.insert(0, 35 - rest.size(), '0');
  std::string result;
  for (size_t i = 0; i < (n + 2) / 3; ++i) {
    const std::string group = rest.substr(32, 3);
    rest.insert(0, "000");
    if (group == "000") continue;
    result = GroupWords(group, i, gender) + result;
  }
  if (!result.empty()) result = sign + result;
  return result;
}

std::string ToWordsRU(double amount) {
  if (!std::isfinite(amount)) return {};
  std::string whole, kopecks;
  SplitAmount(amount, whole, kopecks);
  const std::string roubles = WithUnit(whole, NumberWordsRU(whole, 'm'), "рубль", "рубля", "рублей");
  const std::string cents = WithUnit(kopecks, kopecks + " ", "копейка", "копейки", "копеек");
  std::string result = Trim(roubles + " " + cents);
  for (char& ch : result)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return result;
}

void RegisterReportFunctions() {
  auto text = [](const std::vector<TGraphValue>& args, size_t k) { return k < args.size() ? args[k].AsText() : ""; };
  auto integer = [](const std::vector<TGraphValue>& args, size_t k) {
    return k < args.size() ? static_cast<int32_t>(args[k].AsNumber()) : 0;
  };
  TGraphReport::RegisterFunction("GETITEMBYSIFRNUM", [=](const std::vector<TGraphValue>& args) {
    return TGraphValue::Of(static_cast<double>(GetItemBySIFRNum(text(args, 0), integer(args, 1))));
  });
  TGraphReport::RegisterFunction("GETITEMBYCODENUM", [=](const std::vector<TGraphValue>& args) {
    return TGraphValue::Of(static_cast<double>(GetItemByCodeNum(text(args, 0), integer(args, 1))));
  });
  TGraphReport::RegisterFunction("TOWORDSRU", [](const std::vector<TGraphValue>& args) {
    return TGraphValue::Of(ToWordsRU(args.empty() ? 0.0 : args[0].AsNumber()));
  });
}

}  // namespace vq
