#include "inspector/xsd/xsdcube.h"

#include <pugixml.hpp>

#include <mutex>

#include "core/text/localize.h"
#include "domain/halls/restaurants.h"
#include "domain/olap/olapitems.h"
#include "inspector/base/propreg.h"
#include "inspector/xsd/xsdeditors.h"
#include "inspector/xsd/xsdlinks.h"
#include "inspector/xsd/xsdsettings.h"
#include "kernel/programcontext.h"
#include "refs/items/refregistry.h"
#include "refs/items/specialitems.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

TCubeValuesTable DefaultLoadCubeValues(int32_t cubeIdent, const std::string&) {
  throw EXSDvqLinkToSomeItemExceptions(
      "TXSDvqLinkToCubeItemEditor.GetListFields: cube tables are not available yet, "
      "Cube: " +
      std::to_string(cubeIdent));
}

bool IsGUIDText(const std::string& text) {
  std::string t = Trim(text);
  if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
  if (t.size() != 36) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? t[i] != '-' : !std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
  }
  return true;
}

bool TXSDvqLinkToCubeItemEditor::GetAttribute(int attribute) {
  if (attribute == paValueList) return PropCount != 0;
  return TvqPropertyEditor::GetAttribute(attribute);
}

void TXSDvqLinkToCubeItemEditor::PrepareCubeEditor() {
  if (prepared_) return;
  prepared_ = true;
  auto* item = PropCount > 0 ? dynamic_cast<TSettingsItemXML*>(GetComponent(0)) : nullptr;
  if (item == nullptr || GetPropInfo() == nullptr) return;
  try {
    pugi::xml_document doc;
    ParseOutsideXml(item->SaveValuesToText(), doc);
    for (pugi::xml_node e : doc.child("xmlConfig").child("IngredientConfig").children())
      if (std::string_view(e.name()) == "LinkConfig") LinkConfig = e.child_value();
  } catch (const Exception&) {
    LinkConfig.clear();
  }
  // Only a GUID goes into the server's connection text.
  if (!IsGUIDText(LinkConfig)) LinkConfig.clear();
  TStringList lines;
  if (!item->GetPropertyAttributes(GetPropInfo()->Name, lines)) return;
  auto value = [&](const char* name) {
    const int at = lines.IndexOfName(name);
    return at >= 0 ? lines.ValueFromIndex(at) : std::string();
  };
  FilterField = value("vqeditor:fieldfilter");
  ValueFormat = value("vqeditor:valueformat");
  TStringList accepted;
  accepted.SetDelimiter(',');
  accepted.SetStrictDelimiter(true);
  accepted.SetDelimitedText(value("vqeditor:fieldname"));
  for (int i = 0; i < accepted.Count(); ++i) Accepted.push_back(accepted.Get(i));
  const std::string cubeGUID = value("vqeditor:itemGUID");
  if (TReferentItem* cube = cubeGUID.empty()
                                ? nullptr
                                : FindItemWithFilterByRefNo(
                                      kOlapCubesRefNo, MakeItemFilter<TFindByGUID>(false, {TVarRec(cubeGUID)}).Get()))
    CubeIdent = cube->GetIdent();
}

namespace {

// Replaces the first "%s" (any case) of text by value.
void ReplaceFirstPlaceholder(std::string& text, const std::string& value) {
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '%' && (text[i + 1] == 's' || text[i + 1] == 'S')) {
      text.replace(i, 2, value);
      return;
    }
}

}  // namespace

void TXSDvqLinkToCubeItemEditor::LoadCubeValues() {
  offered_.clear();
  loaded_ = false;
  if (CubeIdent == 0 || LinkConfig.empty()) return;
  const TCubeValuesTable table = LoadCubeValuesHook(CubeIdent, "CBConf=" + LinkConfig + ";");
  loaded_ = true;
  bool complete = true;
  for (const char* field : {"DIR", "ID", "FIELDNAME", "FIELDTYPE", "VALUE"}) {
    bool found = false;
    for (const std::string& name : table.FieldNames) found = found || SameText(name, field);
    complete = complete && found;
  }
  if (!complete) {
    std::string names;
    for (const std::string& name : table.FieldNames) names += "\n" + name;
    Dialogs().ShowMessage(
        TMessageKind::Information,
        table.FieldNames.empty()
            ? Translate("The database is empty, there are no fields. There may be errors in connection CB or "
                        "usage settings.")
            : Translate("The list of fields does not match the structure, current structure is: ") + names);
    return;
  }
  auto field = [](const std::map<std::string, std::string>& row, const std::string& name) {
    auto it = row.find(UpperCase(name));
    return it == row.end() ? std::string() : it->second;
  };
  std::string rid, text = ValueFormat, group;
  bool first = true;
  auto endGroup = [&] {
    if (!SameText(text, ValueFormat)) offered_.push_back({text, rid});
    text = ValueFormat;
  };
  for (const auto& row : table.Rows) {
    const std::string id = field(row, "ID");
    if (!first && id != group) endGroup();
    first = false;
    group = id;
    if (SameText(field(row, "FieldName"), "RID")) rid = field(row, "VALUE");
    const std::string filter = field(row, FilterField);
    for (const std::string& a : Accepted)
      if (SameText(Trim(a), filter)) {
        ReplaceFirstPlaceholder(text, field(row, "VALUE"));
        break;
      }
  }
  if (!first) endGroup();
}

const std::vector<TXSDvqLinkToCubeItemEditor::TOffered>& TXSDvqLinkToCubeItemEditor::Offered() {
  PrepareCubeEditor();
  if (!loaded_) LoadCubeValues();
  return offered_;
}

void TXSDvqLinkToCubeItemEditor::GetValueText(std::string& text) {
  const std::string stored = GetStrValue();
  for (const TOffered& o : Offered())
    if (o.RID == stored) {
      text = o.Text;
      return;
    }
  // Showing never writes: an RID the list lacks shows as it is.
  text = stored;
}

void TXSDvqLinkToCubeItemEditor::GetValues(const TvqGetValueProc& proc) {
  for (const TOffered& o : Offered()) proc(o.Text, nullptr);
}

void TXSDvqLinkToCubeItemEditor::internalSetValue(const std::string& value) {
  for (const TOffered& o : Offered())
    if (SameText(o.Text, value)) {
      SetStrValue(o.RID);
      return;
    }
  SetStrValue(std::string());
}

void TXSDvqLinkToCubeItemEditor::SiblingChanged(TvqPropertyEditor* editor) {
  auto* link = dynamic_cast<TXSDvqLinkToGUIDEditor*>(editor);
  if (link == nullptr) return;
  offered_.clear();
  loaded_ = false;
  CubeIdent = 0;
  prepared_ = false;
  PrepareCubeEditor();
  TReferentItem* config = FindItemByRefNo(kCellarbyConfigsRefNo, link->GetValueAt(0), false);
  LinkConfig = config && IsGUIDText(config->GetGUIDStringIfStored()) ? config->GetGUIDStringIfStored() : std::string();
}

void RegisterXsdCubeEditor() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterXsdEditorClass(TXSDvqLinkToCubeEditor::StaticEditorClass());
    RegisterEditPropertiesMapper(TXSDvqLinkToCubeEditor::StaticEditorClass(), TvqComboBoxProperties());
  });
}

}  // namespace vq
