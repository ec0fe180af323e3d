#include "inspector/valueeditors.h"

#include "core/errors.h"
#include "core/localize.h"
#include "domain/access.h"
#include "domain/cardreaders.h"
#include "domain/stations.h"
#include "inspector/propreg.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

tErrorDescr eNetNameCharacters{.Code = 5066,
                               .Raise = 1,
                               .NoLastError = 1,
                               .Format = "Property %s can not contain any of the following characters: %s"};

namespace {

constexpr int32_t kNoHour = 255;
constexpr std::size_t kNetBiosNameLength = 16;

}  // namespace

void TFixedHourProperty::GetValueText(std::string& text) {
  const int64_t hour = GetValueAsInt64();
  text = hour >= 0 && hour <= 24 ? std::to_string(hour) : std::string();
}

void TFixedHourProperty::internalSetValue(const std::string& value) {
  const std::string text = Trim(value);
  if (text.empty()) {
    SetValueAsInt64(kNoHour);
    return;
  }
  const int64_t hour = StrToInt(text);  // a non-number raises the conversion error
  if (hour < 0 || hour > 24) throw EvqPropertyError(Format(Translate("Invalid Hour value %s"), {text}));
  SetValueAsInt64(hour);
}

void TMCRDeviceIdentPropertyEditor::GetValueText(std::string& text) {
  const int64_t ident = GetValueAsInt64();
  text = ident == 0 ? Translate("Accept any") : std::to_string(ident);
}

bool TvqIntegerNonZeroProperty::IsValueEmpty() { return AllEqual() && GetValueAsInt64() == 0; }

void TNetworkNameProperty::internalSetValue(const std::string& value) {
  TObject* first = PropCount > 0 ? GetComponent(0) : nullptr;
  if (first != nullptr && !IsItemDeleted(first) && value.find(':') != std::string::npos)
    ProcessErrorDescr(eNetNameCharacters, {TVarRec(Name()), TVarRec(std::string("':'"))});
  TvqStringProperty::internalSetValue(value);
  if (Trim(value).size() > kNetBiosNameLength)
    NetworkNameNoticeHook(Translate("Network names longer than 16 symbols are not supported by NetBIOS protocol."));
}

void RegisterValueEditors() {
  static bool done = false;
  if (done) return;
  done = true;
  auto reg = [](TClass cls, const char* name, TvqPropertyEditorClass editor) {
    if (const TPropInfo* p = cls->FindProperty(name)) RegisterPropertyEditor(p->PropType, cls, name, editor);
  };
  reg(TCashGroup::StaticClass(), "NetName", TNetworkNameProperty::StaticEditorClass());
  reg(TCashStation::StaticClass(), "NetName", TNetworkNameProperty::StaticEditorClass());
  reg(TMcrAlgorithm::StaticClass(), "MCRDeviceIdent", TMCRDeviceIdentPropertyEditor::StaticEditorClass());
}

}  // namespace vq
