#include "inspector/xsd/devdriverconf.h"

#include <dlfcn.h>
#include <pugixml.hpp>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "core/system/errors.h"
#include "domain/stations/hardware.h"
#include "inspector/base/propreg.h"
#include "inspector/editors/scalareditors.h"
#include "inspector/editors/textbox.h"
#include "inspector/links/driverlinks.h"
#include "inspector/settings/settingsitem.h"
#include "inspector/xsd/peresource.h"
#include "inspector/xsd/xsdsettings.h"
#include "kernel/programcontext.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"
#include "ui/propstore.h"

namespace vq {

namespace fs = std::filesystem;

namespace {

std::string ProgramFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

std::string& DriversFolderRef() {
  static std::string folder = ProgramFolder() + "/drivers";
  return folder;
}

// The file of a library name inside folder; a name differing only in case
// is found as Windows would find it.
std::string LibraryFile(const std::string& folder, const std::string& libraryName) {
  const std::string path = DriverLibraryPath(folder, libraryName);
  if (path.empty()) return {};
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) return path;
  const std::string wanted = fs::path(path).filename().string();
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec) && SameText(entry.path().filename().string(), wanted)) return entry.path().string();
  return {};
}

bool TryParse(const std::string& text, pugi::xml_document& doc) {
  if (text.empty()) return false;
  try {
    ParseOutsideXml(text, doc);
    return true;
  } catch (const Exception&) {
    doc.reset();
    return false;
  }
}

}  // namespace

std::string DriversFolder() { return DriversFolderRef(); }
void SetDriversFolder(const std::string& folder) { DriversFolderRef() = folder; }

std::string ReadDriverSchema(const std::string& folder, const std::string& libraryName) {
  const std::string file = LibraryFile(folder, libraryName);
  std::string schema;
  if (file.empty() || !ReadPeRcDataFile(file, kDeviceConfigResource, schema)) return {};
  return schema;
}

std::string ConvertOldConfiguration(const std::string& schema, const std::string& config) {
  pugi::xml_document x, c;
  TryParse(schema, x);
  TryParse(config, c);
  const pugi::xml_node root = x.child("xs:schema").child("xs:element");
  if (!root) throw Exception("Root element does not exist in schema");
  const std::string rootName = root.attribute("name").value();
  if (rootName.empty()) throw Exception("can not get a root name from schema");
  pugi::xml_document result;
  pugi::xml_node declaration = result.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node resultRoot = result.append_child(rootName.c_str());
  std::vector<pugi::xml_node> params;
  for (pugi::xml_node p : c.child("DriverParameters").children("Parameter")) params.push_back(p);
  if (params.empty()) throw Exception("Parameter count = 0");
  int found = 0;
  for (const pugi::xml_node& p : params) {
    const pugi::xml_attribute nameAttr = p.attribute("Name");
    if (!nameAttr) throw Exception("Undefined field name");
    const std::string name = nameAttr.value();
    if (name.empty()) throw Exception("Field name is empty");
    std::string value;
    if (const pugi::xml_attribute i = p.attribute("IntegerValue"))
      value = *i.value() ? i.value() : "0";
    else if (const pugi::xml_attribute s = p.attribute("StringValue"))
      value = s.value();
    else
      throw Exception("Undefined field value");
    pugi::xml_node group;
    int places = 0;
    for (pugi::xml_node g : root.child("xs:complexType").child("xs:all").children("xs:element"))
      for (pugi::xml_node e : g.child("xs:complexType").child("xs:all").children("xs:element"))
        if (SameText(e.attribute("name").value(), name)) {
          group = g;
          ++places;
        }
    if (places > 1) throw Exception(Format("Parameter %s is duplicated in schema", {name}));
    if (places == 0) continue;
    const char* groupName = group.attribute("name").value();
    pugi::xml_node groupValue = resultRoot.child(groupName);
    if (!groupValue) groupValue = resultRoot.append_child(groupName);
    groupValue.append_child(name.c_str()).text().set(value.c_str());
    ++found;
  }
  if (found == 0) throw Exception("Could not find a single common field with schema");
  return XmlDocumentText(result);
}

bool ChooseRawEditing(const std::string& schema, std::string& config) {
  pugi::xml_document x, c;
  if (!TryParse(schema, x) || !x.document_element()) return true;
  if (!TryParse(config, c)) {
    // Text that is no XML can only be mended as text.
    return !config.empty();
  }
  const pugi::xml_node element = c.document_element();
  if (!element) return false;
  if (std::string_view(element.name()) == "DriverParameters") {
    try {
      config = ConvertOldConfiguration(schema, config);
      return false;
    } catch (const Exception&) {
      if (element.child("Parameter")) return true;
    }
  }
  return !SameText(x.child("xs:schema").child("xs:element").attribute("name").value(), element.name());
}

void RunUpgradeHandshake(TUpgradeXMLParams entry, std::string& config) {
  if (entry == nullptr) {
    WriteToLog(0, "Device driver: upgrade function not found in driver");
    return;
  }
  WriteToLog(0, "Device driver: upgrade function found, request buffer size");
  int32_t size = 0;
  const int32_t code = entry(config.c_str(), nullptr, &size);
  if (code != 304) {
    WriteToLog(0, Format("Device driver: upgrade function request buffer failed, code: %d", {code}));
    return;
  }
  // An announced size beyond the cap is refused like a size of nothing.
  if (size <= 0 || size > kMaxUpgradeBuffer) {
    WriteToLog(0, Format("Device driver: upgrade function request buffer failed, BufferSize = %d", {size}));
    return;
  }
  std::vector<char> buffer(size_t(size), '\0');
  int32_t given = size;
  const int32_t result = entry(config.c_str(), buffer.data(), &given);
  if (result == 0) {
    config.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    WriteToLog(0, "Device driver: upgrade function call success");
  } else {
    WriteToLog(0, Format("Device driver: upgrade function call failed, code: %d", {result}));
  }
}

void DefaultUpgradeDriverConfig(const std::string& libraryFile, std::string& config) {
  std::error_code ec;
  if (libraryFile.empty() || !fs::is_regular_file(libraryFile, ec)) return;
  WriteToLog(0, Format("Device driver: start upgrade params; driver: %s", {fs::absolute(libraryFile, ec).string()}));
  // No library code runs here: the entry counts as missing.
  RunUpgradeHandshake(nullptr, config);
}

void NativeUpgradeDriverConfig(const std::string& programFolder, const std::string& libraryFile, std::string& config) {
  std::error_code ec;
  if (libraryFile.empty() || !fs::is_regular_file(libraryFile, ec)) return;
  const fs::path library = fs::weakly_canonical(libraryFile, ec);
  WriteToLog(0, Format("Device driver: start upgrade params; driver: %s", {library.string()}));
  const fs::path folder = fs::weakly_canonical(programFolder, ec);
  const auto rel = library.lexically_relative(folder);
  const bool inside = !ec && !folder.empty() && !rel.empty() && *rel.begin() != "..";
  void* handle = inside ? dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  auto entry = handle ? reinterpret_cast<TUpgradeXMLParams>(dlsym(handle, "UpgradeXMLParams")) : nullptr;
  RunUpgradeHandshake(entry, config);
  if (handle) dlclose(handle);
}

void EditDriverConfigDocument(TUserDialogs& dialogs, const std::string& libraryName, const std::string& caption,
                              std::string& config) {
  const std::string schema = ReadDriverSchema(DriversFolder(), libraryName);
  if (ChooseRawEditing(schema, config)) {
    TTextBoxModel box;
    box.Caption = "XML";
    box.Filter = "XML (UTF8)|*.xml|XML (UTF8 with BOM)|*.xml|XML (ANSI)|*.xml|" + box.Filter;
    box.Encodings = {tbeUTF8, tbeBOMUtf8, tbeANSI, tbeUTF8};
    box.DefaultExt = ".xml";
    box.Text = config;
    if (!dialogs.RunModal(&DefaultShowTextBox, box, dialogs)) RaisePropertyUnchanged();
    config = box.Text;
    return;
  }
  dialogs.RunModal(&DefaultUpgradeDriverConfig, LibraryFile(DriversFolder(), libraryName), config);
  std::unique_ptr<TSettingsItem> edited = EditSettingsItem(
      dialogs, std::make_unique<TSettingsItemXML>(), {schema, config, caption}, 0, StoreBaseFolder() + "/user.ini");
  auto* item = dynamic_cast<TSettingsItemXML*>(edited.get());
  if (item == nullptr) RaisePropertyUnchanged();
  config = item->SaveValuesToText();
}

bool EditDeviceDriverConfig(TUserDialogs& dialogs, TDeviceDriver& driver) {
  const int32_t kind = driver.GetDriverKind();
  if (kind == 0) RaisePropertyUnchanged();
  auto* params = ObjectAs<TFiscDevParams>(
      static_cast<TObject*>(FindItemByRefNo(kFiscDevParamsRefNo, driver.GetParamInt(2), false)));
  if (params == nullptr) return false;
  std::string library;
  if (kind == 3) {
    library = params->FDLLName;
  } else if (!params->FUniLibrary.empty()) {
    library = driver.GetParamText(0);
  }
  if (library.empty()) return false;
  const int32_t document = kind == 3 ? 3 : 1;
  std::string config = driver.GetParamBlob(document);
  EditDriverConfigDocument(dialogs, library, params->GetName(), config);
  driver.SetParamBlob(document, config);
  return true;
}

bool TPropEditDeviceDriverDeviceConfigV1::GetAttribute(int attribute) {
  if (attribute == paDialog || attribute == paReadOnly) return PropCount != 0;
  return TvqStringPropertyWithFormEdit::GetAttribute(attribute);
}

void TPropEditDeviceDriverDeviceConfigV1::ButtonClick(TEditInfo& info) {
  auto* driver = PropCount > 0 ? ObjectAs<TDeviceDriver>(GetComponent(0)) : nullptr;
  if (driver == nullptr || !EditDeviceDriverConfig(Dialogs(), *driver))
    TvqStringPropertyWithFormEdit::ButtonClick(info);
}

bool NoHexSequenceForm(std::string&, TUserDialogs&) {
  WriteToLog(0, "Byte sequence: the designers' form is not installed");
  return false;
}

bool DefaultHexSequenceEdit(std::string& text, TUserDialogs& dialogs) { return HexSequenceEditHook(text, dialogs); }

bool TPropEditCommonHEXSequence::GetAttribute(int attribute) {
  if (attribute == paDialog || attribute == paReadOnly) return PropCount != 0;
  if (attribute == paMultiSelect) return false;
  return TvqStringProperty::GetAttribute(attribute);
}

void TPropEditCommonHEXSequence::ButtonClick(TEditInfo&) {
  std::string text = GetStrValue();
  if (!Dialogs().RunModal(&DefaultHexSequenceEdit, text, Dialogs())) RaisePropertyUnchanged();
  SetStrValue(text);
}

void RegisterDeviceDriverConfigEditor() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The other parameter kinds of a driver; plain texts and numbers keep
    // the default editors.
    RegisterPropertyEditor(VQ_TYPEINFO(THEXDeviceDriverProperty), TDeviceDriver::StaticClass(), "",
                           THexProperty::StaticEditorClass());
    RegisterPropertyEditor(VQ_TYPEINFO(TLSTDeviceDriverProperty), TDeviceDriver::StaticClass(), "",
                           TPropEditDeviceDriverListParams::StaticEditorClass());
    RegisterPropertyEditor(VQ_TYPEINFO(TBLBDeviceDriverProperty), TDeviceDriver::StaticClass(), "",
                           TvqStringPropertyWithFormEdit::StaticEditorClass());
    RegisterPropertyEditor(VQ_TYPEINFO(TDeviceDriverLinkTypePrp), TDeviceDriver::StaticClass(), "",
                           TPropEditDeviceDriverLinkType::StaticEditorClass());
    RegisterPropertyEditor(VQ_TYPEINFO(TDeviceDriverConfigV1Prp), TDeviceDriver::StaticClass(), "",
                           TPropEditDeviceDriverDeviceConfigV1::StaticEditorClass());
    RegisterEditPropertiesMapper(TPropEditDeviceDriverDeviceConfigV1::StaticEditorClass(), TvqButtonEditProperties());
    RegisterPropertyEditor(VQ_TYPEINFO(TBINDeviceDriverProperty), TDeviceDriver::StaticClass(), "",
                           TPropEditCommonHEXSequence::StaticEditorClass());
    RegisterEditPropertiesMapper(TPropEditCommonHEXSequence::StaticEditorClass(), TvqButtonEditProperties());
  });
}

}  // namespace vq
