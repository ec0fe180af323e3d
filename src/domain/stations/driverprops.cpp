#include "domain/stations/driverprops.h"

#include <algorithm>
#include <vector>

#include "domain/stations/hardware.h"
#include "domain/stations/workmodules.h"
#include "refs/items/custprops.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"

namespace vq {

namespace {

TDeviceDriver* DriverOf(const TObject* object) { return ObjectAs<TDeviceDriver>(const_cast<TObject*>(object)); }

void GetText(const TObject* object, const TPropInfo* prop, std::string& value) {
  TDeviceDriver* driver = DriverOf(object);
  value = driver ? driver->GetParamText(prop->Index) : std::string();
}
void SetText(TObject* object, const TPropInfo* prop, const std::string& value) {
  if (TDeviceDriver* driver = DriverOf(object)) driver->SetParamText(prop->Index, value);
}
void GetBlob(const TObject* object, const TPropInfo* prop, std::string& value) {
  TDeviceDriver* driver = DriverOf(object);
  value = driver ? driver->GetParamBlob(prop->Index) : std::string();
}
void SetBlob(TObject* object, const TPropInfo* prop, const std::string& value) {
  if (TDeviceDriver* driver = DriverOf(object)) driver->SetParamBlob(prop->Index, value);
}
int64_t GetInt(const TObject* object, const TPropInfo* prop) {
  TDeviceDriver* driver = DriverOf(object);
  return driver ? driver->GetParamInt(prop->Index) : 0;
}
void SetInt(TObject* object, const TPropInfo* prop, int64_t value) {
  if (TDeviceDriver* driver = DriverOf(object)) driver->SetParamInt(prop->Index, static_cast<int32_t>(value));
}
void GetUnknown(const TObject*, const TPropInfo*, std::string& value) { value = kUnknownDriverPropText; }
// The parameter values live in the station's configuration list, not in the
// driver object: nothing of them is streamed with it.
bool NotStored(const TObject*, const TPropInfo*) { return false; }

// The alias lines of every parameter seen, for the captions of all drivers.
struct TAliasList {
  bool Made = false;
  std::vector<std::string> Lines;
  void Add(const TWModDescript& module, const TWModParameter& parameter) {
    std::string line = Format("%s=%s//%s", {TVarRec(TDeviceDriver::GetParamPropName(&module, parameter.GetIdent())),
                                            TVarRec(parameter.ParseName(nullptr)), TVarRec(parameter.FDescription)});
    if (std::find(Lines.begin(), Lines.end(), line) == Lines.end()) Lines.push_back(std::move(line));
  }
};

TAliasList& AliasList() {
  static TAliasList list;
  return list;
}

void AddDriverProps(TDeviceDriver& driver, TPropList* list) {
  TWModDescript& module = *driver.Node->Descript;
  TWModParamList* params = module.GetParams();
  for (int32_t i = 0; i < params->GetCount(); ++i) {
    const TWModParameter& parameter = *params->Param(i);
    AliasList().Add(module, parameter);
    const TDriverParamProp prop = DriverParamProp(parameter);
    if (list == nullptr || prop.Type == nullptr) continue;
    TPropThunk getter, setter;
    if (prop.Type == VQ_TYPEINFO(TSTRDeviceDriverProperty) && parameter.FParType != 0) {
      getter = reinterpret_cast<TPropThunk>(&GetUnknown);
      setter = nullptr;
    } else if (prop.Type == VQ_TYPEINFO(TSTRDeviceDriverProperty) ||
               prop.Type == VQ_TYPEINFO(TBINDeviceDriverProperty)) {
      getter = reinterpret_cast<TPropThunk>(&GetText);
      setter = reinterpret_cast<TPropThunk>(&SetText);
    } else if (prop.Type == VQ_TYPEINFO(TBLBDeviceDriverProperty) ||
               prop.Type == VQ_TYPEINFO(TDeviceDriverConfigV1Prp)) {
      getter = reinterpret_cast<TPropThunk>(&GetBlob);
      setter = reinterpret_cast<TPropThunk>(&SetBlob);
    } else {
      getter = reinterpret_cast<TPropThunk>(&GetInt);
      setter = reinterpret_cast<TPropThunk>(&SetInt);
    }
    if (prop.ReadOnly) setter = nullptr;
    AddIndexedProp(*list, prop.Type, &NotStored, setter, getter, parameter.GetIdent(),
                   TDeviceDriver::GetParamPropName(&module, parameter.GetIdent()));
  }
}

class TDeviceDriverPropEnumerator : public TCustPropEnumerator {
 public:
  void Enumerate(TClass, TObject* instance, TStrings* captions, TPropList& list) override {
    TAliasList& aliases = AliasList();
    if (instance == nullptr) {
      if (!aliases.Made) {
        aliases.Made = true;
        TWModDescList* modules = GetWorkModDescList(true);
        for (int32_t m = 0; m < modules->GetCount(); ++m) {
          TWModDescript& module = *modules->Descript(m);
          for (int32_t i = 0; i < module.GetParams()->GetCount(); ++i)
            aliases.Add(module, *module.GetParams()->Param(i));
        }
      }
    } else if (auto* driver = ObjectAs<TDeviceDriver>(instance);
               driver != nullptr && driver->Node != nullptr && driver->Node->Descript != nullptr) {
      aliases.Made = true;
      AddDriverProps(*driver, &list);
    }
    if (!aliases.Made || captions == nullptr) return;
    captions->Add("[Options=Options]");
    for (const std::string& line : aliases.Lines) captions->Add(line);
  }
};

}  // namespace

TDriverParamProp DriverParamProp(const TWModParameter& parameter) {
  TStringList attributes;
  parameter.ParseName(&attributes);
  bool linkType = false, config = false, readOnly = false;
  for (int i = 0; i < attributes.Count(); ++i) {
    const std::string attribute = attributes.Get(i);
    if (attribute == "HIDEPROP") return {};
    readOnly = readOnly || attribute == "READONLY";
    config = config || attribute == "PROPEDIT:DEVICECONFIGV1";
    // The link's class number after the word belongs to the editor.
    linkType = linkType || attribute.find("PROPEDIT:LINKTYPE") != std::string::npos;
  }
  switch (parameter.FParType) {
    case 0:
      return {VQ_TYPEINFO(TSTRDeviceDriverProperty), readOnly};
    case 1:
      return {linkType ? VQ_TYPEINFO(TDeviceDriverLinkTypePrp) : VQ_TYPEINFO(TINTDeviceDriverProperty), readOnly};
    case 2:
      return {VQ_TYPEINFO(THEXDeviceDriverProperty), readOnly};
    case 3:
      return {VQ_TYPEINFO(TLSTDeviceDriverProperty), readOnly};
    case 4:
      return {VQ_TYPEINFO(TBINDeviceDriverProperty), readOnly};
    case 5:
      return {config ? VQ_TYPEINFO(TDeviceDriverConfigV1Prp) : VQ_TYPEINFO(TBLBDeviceDriverProperty), readOnly};
    default:
      // Shown as a text that cannot be changed.
      return {VQ_TYPEINFO(TSTRDeviceDriverProperty), true};
  }
}

void RegisterDeviceDriverPropEnumerator() {
  UnregisterEnumerator<TDeviceDriverPropEnumerator>(TDeviceDriver::StaticClass());
  RegisterEnumerator<TDeviceDriverPropEnumerator>(TDeviceDriver::StaticClass());
}

}  // namespace vq
