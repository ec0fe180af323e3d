#include "inspector/links/driverlinks.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "domain/meta/classinfos.h"
#include "domain/stations/hardware.h"
#include "domain/stations/workmodules.h"
#include "inspector/domainrows/smalldomain.h"
#include "inspector/links/suitfilters.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr std::string_view kLinkTypePattern = "PROPEDIT:LINKTYPE(\\d*)";

// The first capture of the pattern in text, or nullopt without a match.
std::optional<std::string> Capture(std::string_view text, uint32_t options) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  std::unique_ptr<pcre2_code, void (*)(pcre2_code*)> code(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kLinkTypePattern.data()), kLinkTypePattern.size(), options, &error,
                    &offset, nullptr),
      pcre2_code_free);
  if (!code) return std::nullopt;
  std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> match(
      pcre2_match_data_create_from_pattern(code.get(), nullptr), pcre2_match_data_free);
  if (pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match.get(), nullptr) < 0)
    return std::nullopt;
  const PCRE2_SIZE* at = pcre2_get_ovector_pointer(match.get());
  return std::string(text.substr(at[2], at[3] - at[2]));
}

bool StartsWithText(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(std::string_view(text).substr(0, prefix.size()), prefix);
}

}  // namespace

int32_t LinkTypeFromAttributes(const std::vector<std::string>& attributes) {
  for (const std::string& attribute : attributes) {
    if (!Capture(attribute, 0)) continue;
    const std::optional<std::string> digits = Capture(attribute, PCRE2_CASELESS);
    int32_t number = 0;
    return digits && TryStrToInt(*digits, number) ? number : 0;
  }
  return 0;
}

bool DriverAdmitsFiscalParams(const std::string& module, const std::string& driverFile, const TFiscDevParams& c) {
  if (StartsWithText(module, "UniFR")) return !c.FUniLibrary.empty() && SameText(c.FParentDLLNamePrefix, "UniFR");
  if (StartsWithText(module, "UniCV") || StartsWithText(module, "CvHttpv"))
    return !c.FUniLibrary.empty() && SameText(c.FParentDLLNamePrefix, "UniCV");
  if (SameText(driverFile, "httpcard.dll")) return !c.FDLLName.empty();
  return c.FDLLName.empty();
}

namespace {

TWModParameter* DriverParameter(TvqPropertyEditor& e) {
  auto* driver = ObjectAs<TDeviceDriver>(e.PropCount > 0 ? e.GetComponent(0) : nullptr);
  const TPropInfo* prop = e.PropCount > 0 ? e.GetPropInfo() : nullptr;
  if (driver == nullptr || driver->Node == nullptr || driver->Node->Descript == nullptr || prop == nullptr)
    return nullptr;
  TWModParamList* params = driver->Node->Descript->GetParams();
  return prop->Index >= 0 && prop->Index < params->GetCount() ? params->Param(prop->Index) : nullptr;
}

}  // namespace

TClass TPropEditDeviceDriverLinkType::GetItemClass() {
  TWModParameter* parameter = DriverParameter(*this);
  if (parameter == nullptr) return nullptr;
  TStringList attributes;
  parameter->ParseName(&attributes);
  std::vector<std::string> list;
  for (int i = 0; i < attributes.Count(); ++i) list.push_back(attributes.Get(i));
  const int32_t ident = LinkTypeFromAttributes(list);
  if (ident == 0) return nullptr;
  TReferentCollection* infos = CollectionByRefNo(kClassInfosRefNo);
  return ClassInfoItemClass(infos != nullptr ? infos->Find(ident) : nullptr);
}

bool TPropEditDeviceDriverLinkType::SuitableItem(const TSuitableItemInfo& info) {
  if (!TRefProperty::SuitableItem(info)) return false;
  auto* driver = ObjectAs<TDeviceDriver>(GetComponent(0));
  auto* params = ObjectAs<TFiscDevParams>(info.Item);
  if (driver == nullptr || params == nullptr || driver->Node == nullptr) return false;
  return DriverAdmitsFiscalParams(driver->Node->FileName, driver->GetInfo(0), *params);
}

namespace {

// The value texts of the parameter, in their order.
std::vector<std::string> ParameterValueTexts(TWModParameter* parameter) {
  std::vector<std::string> texts;
  if (parameter == nullptr || !parameter->HasValues()) return texts;
  TWModParValueList* values = parameter->GetValues();
  for (int32_t i = 0; i < values->GetCount(); ++i) texts.push_back(values->Value(i)->FValue);
  return texts;
}

}  // namespace

bool TPropEditDeviceDriverListParams::GetAttribute(int attribute) {
  if (attribute == paValueList || attribute == paRevertable) return true;
  if (attribute == paMultiSelect) return false;
  return TvqOrdinalProperty::GetAttribute(attribute);
}

void TPropEditDeviceDriverListParams::GetValueText(std::string& text) {
  TWModParameter* parameter = DriverParameter(*this);
  const std::vector<std::string> texts = ParameterValueTexts(parameter);
  const int64_t at = GetOrdValue() - (parameter ? parameter->FMinVal : 0);
  text = at >= 0 && at < int64_t(texts.size()) ? texts[size_t(at)] : std::string();
}

void TPropEditDeviceDriverListParams::GetValues(const TvqGetValueProc& proc) {
  for (const std::string& text : ParameterValueTexts(DriverParameter(*this))) proc(text, nullptr);
}

void TPropEditDeviceDriverListParams::internalSetValue(const std::string& value) {
  TWModParameter* parameter = DriverParameter(*this);
  const std::vector<std::string> texts = ParameterValueTexts(parameter);
  // The last entry of that text, as the configuration writes a caption back.
  for (size_t i = texts.size(); i-- > 0;)
    if (texts[i] == value) {
      SetOrdValue(int64_t(i) + parameter->FMinVal);
      return;
    }
}

}  // namespace vq
