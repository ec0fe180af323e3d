#include "inspector/base/nativeconv.h"

#include <vector>

#include "rtl/datetime.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"

namespace vq {

namespace {

std::vector<std::pair<TvqEditPropertiesClass, TvqNativeConverter>>& Converters() {
  static std::vector<std::pair<TvqEditPropertiesClass, TvqNativeConverter>> list;
  return list;
}

bool DateText(const std::string& text, Variant& value) {
  TDateTime d(0.0);
  if (!TryStrToDate(Trim(text), d, FormatSettings())) return false;
  value = Variant::FromDate(d.Value());
  return true;
}

bool TimeText(const std::string& text, Variant& value) {
  TDateTime d(0.0);
  if (!TryStrToTime(Trim(text), d, FormatSettings())) return false;
  value = Variant::FromDate(d.Value());
  return true;
}

bool DateTimeText(const std::string& text, Variant& value) {
  TDateTime d(0.0);
  if (!TryStrToDateTime(Trim(text), d, FormatSettings())) return false;
  value = Variant::FromDate(d.Value());
  return true;
}

bool SpinText(const std::string& text, Variant& value) {
  std::int64_t v = 0;
  if (!TryStrToInt64(Trim(text), v)) return false;
  value = Variant(static_cast<long long>(v));
  return true;
}

// Money cells are shown grouped ("1,234.50"): the group separators go first.
bool MoneyText(const std::string& text, Variant& value) {
  std::string plain;
  for (char c : Trim(text))
    if (c != FormatSettings().ThousandSeparator && c != ' ') plain += c;
  double v = 0;
  if (plain.empty() || !TryStrToFloat(plain, v)) return false;
  value = Variant(v);
  return true;
}

}  // namespace

void RegisterNativeConverter(TvqEditPropertiesClass properties, TvqNativeConverter converter) {
  for (auto& entry : Converters())
    if (entry.first == properties) {
      entry.second = converter;
      return;
    }
  Converters().emplace_back(properties, converter);
}

TvqNativeConverter FindNativeConverter(TvqEditPropertiesClass properties) {
  for (const auto& entry : Converters())
    if (entry.first == properties) return entry.second;
  return nullptr;
}

void RegisterStandardNativeConverters() {
  RegisterNativeConverter(TvqDateEditProperties(), DateText);
  RegisterNativeConverter(TvqTimeEditProperties(), TimeText);
  RegisterNativeConverter(tvqDateTimeEditProperties(), DateTimeText);
  RegisterNativeConverter(TvqSpinEditProperties(), SpinText);
  RegisterNativeConverter(TvqSysMoneyProperties(), MoneyText);
}

}  // namespace vq
