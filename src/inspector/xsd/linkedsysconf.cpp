#include "inspector/xsd/linkedsysconf.h"

#include <pugixml.hpp>

#include <mutex>
#include <sstream>
#include <unordered_map>

#include "core/text/localize.h"
#include "domain/periphery/smallcolls.h"
#include "inspector/base/propreg.h"
#include "inspector/settings/settingsitem.h"
#include "inspector/xsd/xsdsettings.h"
#include "refs/items/custprops.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"
#include "ui/propstore.h"

namespace vq {

namespace {

constexpr const char* kConfigScheme = "configScheme";
constexpr const char* kConfigRawXml = "configRAWXML";

bool IsRoot(IConfItem* item) { return item == nullptr || item->Ident() == 0; }

std::string NodeXml(const pugi::xml_node& node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw, pugi::encoding_utf8);
  return out.str();
}

// One level of the child's values: found, or made on first need under its
// parent level (a group missing from the child is created, then filled).
struct TLevel {
  pugi::xml_node Node;
  TLevel* Parent = nullptr;
  std::string Name;

  pugi::xml_node Ensure() {
    if (Node || Parent == nullptr) return Node;
    pugi::xml_node parent = Parent->Ensure();
    if (!parent) return {};
    // A document holds one element: a root of another name stays alone.
    if (parent.type() == pugi::node_document &&
        parent.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; }))
      return {};
    Node = parent.append_child(Name.c_str());
    return Node;
  }
};

pugi::xml_node ChildNamed(const pugi::xml_node& node, const std::string& name) {
  return node ? node.child(name.c_str()) : pugi::xml_node();
}

void Merge(const pugi::xml_node& schemaNode, const pugi::xml_node& oldLevel, const pugi::xml_node& newLevel,
           TLevel& childLevel, uint8_t mode) {
  for (pugi::xml_node e : schemaNode.children("xs:element")) {
    const std::string block = e.attribute("block").value();
    if (SameText(block, "extension")) continue;
    const bool substituting = SameText(block, "substitution");
    const std::string name = e.attribute("name").value();
    const pugi::xml_node o = ChildNamed(oldLevel, name);
    const pugi::xml_node n = ChildNamed(newLevel, name);
    TLevel c{ChildNamed(childLevel.Node, name), &childLevel, name};
    if (pugi::xml_node all = e.child("xs:complexType").child("xs:all")) {
      Merge(all, o, n, c, mode);
      continue;
    }
    bool copy = substituting || mode == imAllChanges;
    if (!copy && mode == imSharedChanges)
      copy = (!o && !c.Node) || (o && c.Node && std::string_view(o.text().get()) == c.Node.text().get());
    if (!copy) continue;
    if (!n) {
      if (c.Node) c.Node.parent().remove_child(c.Node);
      continue;
    }
    pugi::xml_node target = c.Ensure();
    if (!target) continue;
    if (!target.first_child()) {
      target.text().set(n.text().get());
      continue;
    }
    for (pugi::xml_node t = target.first_child(); t; t = t.next_sibling())
      if (t.type() == pugi::node_pcdata) {
        t.set_value(n.text().get());
        break;
      }
  }
}

void ParseIfAny(const std::string& text, pugi::xml_document& doc) {
  if (!text.empty()) ParseOutsideXml(text, doc);
}

}  // namespace

pugi::xml_node SchemaElement(const pugi::xml_node& document) {
  return document.child("configItem").child("configSchema").child("xs:schema");
}

std::string TopSchema(IConfItem& t) {
  IConfItem* top = &t;
  for (IConfItem* p = top->MainParent(); !IsRoot(p); p = p->MainParent()) top = p;
  return top->Values();
}

std::string InheritedValues(IConfItem& t, const std::string& schemaText) {
  IConfItem* parent = t.MainParent();
  if (IsRoot(parent)) {
    pugi::xml_document doc;
    ParseIfAny(schemaText, doc);
    TSettingsItemXML defaults;
    defaults.SetArgs({NodeXml(SchemaElement(doc)), std::string(), std::string()});
    return defaults.SaveValuesToText();
  }
  std::string values = t.Values();
  if (values.empty()) {
    values = InheritedValues(*parent, schemaText);
    t.SetValues(values);
  }
  return values;
}

std::string MergeValuesText(const std::string& schemaText, const std::string& oldValues, const std::string& newValues,
                            const std::string& childValues, uint8_t mode) {
  pugi::xml_document schema, oldDoc, newDoc, childDoc;
  ParseIfAny(schemaText, schema);
  ParseIfAny(oldValues, oldDoc);
  ParseIfAny(newValues, newDoc);
  ParseIfAny(childValues, childDoc);
  TLevel root{childDoc, nullptr, {}};
  Merge(schema.child("xs:schema"), oldDoc, newDoc, root, mode);
  return XmlDocumentText(childDoc);
}

void PropagateToChildren(IConfItem& t, const std::string& oldValues, const std::string& newValues, uint8_t mode) {
  pugi::xml_document schemaDoc, oldDoc, newDoc;
  ParseIfAny(TopSchema(t), schemaDoc);
  const pugi::xml_node schema = SchemaElement(schemaDoc);
  ParseIfAny(newValues, newDoc);
  if (!newDoc.document_element().first_child()) return;
  ParseIfAny(oldValues, oldDoc);
  for (IConfItem* c : t.Children()) {
    const std::string childValues = c->Values();
    if (!childValues.empty()) {
      pugi::xml_document childDoc;
      ParseOutsideXml(childValues, childDoc);
      TLevel root{childDoc, nullptr, {}};
      Merge(schema, oldDoc, newDoc, root, mode);
      const std::string merged = XmlDocumentText(childDoc);
      c->SetValues(merged);
      if (c->IsType()) PropagateToChildren(*c, childValues, merged, mode);
    } else if (mode == imAllChanges || (mode == imSharedChanges && oldValues.empty())) {
      c->SetValues(newValues);
      if (c->IsType()) PropagateToChildren(*c, std::string(), newValues, mode);
    }
  }
}

bool EditSystemConf(TUserDialogs& dialogs, IConfItem& x, const std::string& language, const std::string& storageFile) {
  IConfItem* t = x.MainParent();
  if (IsRoot(t)) throw Exception(Translate("Can't edit root item"));
  const std::string schemaText = TopSchema(*t);
  if (schemaText.empty()) throw Exception(Translate("Schema is empty"));
  pugi::xml_document schemaDoc;
  ParseOutsideXml(schemaText, schemaDoc);
  const pugi::xml_node schema = SchemaElement(schemaDoc);
  const std::string caption = Format("%s: %s", {t->Name(), x.Name()});
  const bool topLevel = IsRoot(t->MainParent());
  uint8_t flags = 4;
  if (x.IsType()) {
    if (x.HasChildren())
      flags = topLevel ? 2 : 6;
    else
      flags = topLevel ? 0 : 4;
  }
  std::string values = x.Values();
  if (values.empty()) values = InheritedValues(*t, schemaText);
  std::unique_ptr<TSettingsItem> edited = EditSettingsItem(
      dialogs, std::make_unique<TSettingsItemXML>(), {NodeXml(schema), values, caption, language}, flags, storageFile);
  auto* item = dynamic_cast<TSettingsItemXML*>(edited.get());
  if (item == nullptr) return false;
  const std::string result = item->SaveValuesToText();
  const uint8_t mode = item->GetInheritanceMode();
  edited.reset();
  x.SetValues(result);
  if (x.IsType()) PropagateToChildren(x, values, result, mode);
  return true;
}

// ---- the hierarchy over reference items

namespace {

// The parent of a type or configuration is the type its Parent names; the
// children of a type are the types and then the configurations naming it.
int32_t ParentIdent(TReferentItem* item) {
  if (auto* type = ObjectAs<TLinkedSystemsType>(static_cast<TObject*>(item))) return type->FParent;
  if (auto* conf = ObjectAs<TLinkedSystemsConf>(static_cast<TObject*>(item))) return conf->FParent;
  return 0;
}

std::vector<TReferentItem*> ChildItems(TReferentItem* type) {
  std::vector<TReferentItem*> children;
  const int32_t ident = type->GetIdent();
  if (ident == 0) return children;
  for (int32_t refNo : {kLinkedSystemsTypesRefNo, kLinkedSystemsConfsRefNo}) {
    TReferentCollection* c = CollectionByRefNo(refNo);
    for (int32_t i = 0; c != nullptr && i < c->GetCount(); ++i) {
      auto* item = ObjectAs<TReferentItem>(static_cast<TObject*>(c->GetItem(i)));
      if (item != nullptr && item != type && item->GetIdent() != 0 && ParentIdent(item) == ident)
        children.push_back(item);
    }
  }
  return children;
}

class TRefConfNode : public IConfItem {
 public:
  TRefConfNode(TRefConfTree& tree, TReferentItem* item, bool type) : tree_(tree), item_(item), type_(type) {}
  bool IsType() override { return type_; }
  int32_t Ident() override { return item_->GetIdent(); }
  IConfItem* MainParent() override {
    const int32_t parent = ParentIdent(item_);
    if (parent == 0 || (type_ && parent == item_->GetIdent())) return nullptr;
    return tree_.Node(FindItemByRefNo(kLinkedSystemsTypesRefNo, parent, false));
  }
  std::vector<IConfItem*> Children() override {
    std::vector<IConfItem*> children;
    if (!type_) return children;
    for (TReferentItem* c : ChildItems(item_))
      if (IConfItem* node = tree_.Node(c)) children.push_back(node);
    return children;
  }
  bool HasChildren() override { return type_ && !ChildItems(item_).empty(); }
  std::string Values() override { return item_->GetBlobString(type_ ? kConfigScheme : kConfigRawXml); }
  void SetValues(const std::string& text) override {
    item_->SetBlobString(type_ ? kConfigScheme : kConfigRawXml, text);
  }
  std::string Name() override { return item_->GetName(); }

 private:
  TRefConfTree& tree_;
  TReferentItem* item_;
  bool type_;
};

}  // namespace

struct TRefConfTree::TImpl {
  std::unordered_map<TReferentItem*, std::unique_ptr<TRefConfNode>> Nodes;
};

TRefConfTree::TRefConfTree() : impl_(std::make_unique<TImpl>()) {}
TRefConfTree::~TRefConfTree() = default;

IConfItem* TRefConfTree::Node(TReferentItem* item) {
  if (item == nullptr) return nullptr;
  auto it = impl_->Nodes.find(item);
  if (it != impl_->Nodes.end()) return it->second.get();
  const bool type = ObjectAs<TLinkedSystemsType>(static_cast<TObject*>(item)) != nullptr;
  if (!type && ObjectAs<TLinkedSystemsConf>(static_cast<TObject*>(item)) == nullptr) return nullptr;
  return impl_->Nodes.emplace(item, std::make_unique<TRefConfNode>(*this, item, type)).first->second.get();
}

// ---- the editor

bool TPropEditSystemConfData::GetAttribute(int attribute) {
  if (attribute == paDialog || attribute == paReadOnly) return PropCount != 0;
  return TvqStringProperty::GetAttribute(attribute);
}

void TPropEditSystemConfData::GetValueText(std::string& text) { text = Translate("[Double-Click to Open]"); }

namespace {

// The schema's xml:lang code of the active dictionary, known by its file
// extension (".ENG" -> "en"); others give the extension in lower case.
std::string ActiveLanguageCode() {
  TDictList& dictionaries = DictList();
  const int active = dictionaries.GetActiveDictIndex();
  std::string ext = active >= 0 ? dictionaries.GetDictExt(active) : std::string();
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  static const std::pair<const char*, const char*> kCodes[] = {
      {"ENG", "en"}, {"RUS", "ru"}, {"DEU", "de"}, {"GER", "de"}, {"FRA", "fr"}, {"UKR", "uk"},
      {"ESP", "es"}, {"ITA", "it"}, {"POL", "pl"}, {"LAT", "lv"}, {"LIT", "lt"}, {"EST", "et"}};
  for (const auto& [extension, code] : kCodes)
    if (SameText(ext, extension)) return code;
  return ext.empty() ? std::string("en") : LowerCase(ext);
}

void AddDescendants(TReferentItem* item, std::vector<TObject*>& objects) {
  for (TReferentItem* c : ChildItems(item)) {
    auto* object = static_cast<TObject*>(c);
    if (std::find(objects.begin(), objects.end(), object) != objects.end()) continue;
    objects.push_back(object);
    if (ObjectAs<TLinkedSystemsType>(object)) AddDescendants(c, objects);
  }
}

}  // namespace

void TPropEditSystemConfData::ButtonClick(TEditInfo&) {
  auto* item = dynamic_cast<TReferentItem*>(GetComponent(0));
  TRefConfTree tree;
  IConfItem* node = tree.Node(item);
  if (node == nullptr) throw Exception(Translate("unknown confItem type"));
  EditSystemConf(Dialogs(), *node, ActiveLanguageCode(), StoreBaseFolder() + "/user.ini");
  // The values are stored on the items themselves.
  RaisePropertyUnchanged();
}

void TPropEditSystemConfData::AddAffectedObjects(std::vector<TObject*>& objects) {
  const std::vector<TObject*> edited = objects;
  for (TObject* o : edited)
    if (auto* type = ObjectAs<TLinkedSystemsType>(o)) AddDescendants(type, objects);
}

// ---- the blob properties

namespace {

void GetSchemeBlob(const TObject* object, const TPropInfo*, std::string& value) {
  auto* item = dynamic_cast<TReferentItem*>(const_cast<TObject*>(object));
  value = item ? item->GetBlobString(kConfigScheme) : std::string();
}
void SetSchemeBlob(TObject* object, const TPropInfo*, const std::string& value) {
  if (auto* item = dynamic_cast<TReferentItem*>(object)) item->SetBlobString(kConfigScheme, value);
}
void GetRawBlob(const TObject* object, const TPropInfo*, std::string& value) {
  auto* item = dynamic_cast<TReferentItem*>(const_cast<TObject*>(object));
  value = item ? item->GetBlobString(kConfigRawXml) : std::string();
}
void SetRawBlob(TObject* object, const TPropInfo*, const std::string& value) {
  if (auto* item = dynamic_cast<TReferentItem*>(object)) item->SetBlobString(kConfigRawXml, value);
}

class TEditItemBlobDataEnumerator : public TCustPropEnumerator {
 public:
  void Enumerate(TClass aClass, TObject* instance, TStrings*, TPropList& list) override {
    const TClass cls = instance ? instance->ClassType() : aClass;
    if (cls == nullptr) return;
    if (cls->InheritsFrom(TLinkedSystemsConf::StaticClass()))
      AddProp(list, VQ_TYPEINFO(TConfigRAWXMLData), nullptr, reinterpret_cast<TPropThunk>(&SetRawBlob),
              reinterpret_cast<TPropThunk>(&GetRawBlob), "configRAWXML");
    else if (cls->InheritsFrom(TLinkedSystemsType::StaticClass()))
      AddProp(list, VQ_TYPEINFO(TConfigSchemeData), nullptr, reinterpret_cast<TPropThunk>(&SetSchemeBlob),
              reinterpret_cast<TPropThunk>(&GetSchemeBlob), "ConfigScheme");
  }
};

}  // namespace

void RegisterLinkedSystemConfEditors() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterPropertyEditor(VQ_TYPEINFO(TConfigSchemeData), nullptr, "", TPropEditSystemConfData::StaticEditorClass());
    RegisterPropertyEditor(VQ_TYPEINFO(TConfigRAWXMLData), nullptr, "", TPropEditSystemConfData::StaticEditorClass());
    RegisterEditPropertiesMapper(TPropEditSystemConfData::StaticEditorClass(), TvqButtonEditProperties());
    RegisterEnumerator<TEditItemBlobDataEnumerator>(TLinkedSystemsConf::StaticClass());
    RegisterEnumerator<TEditItemBlobDataEnumerator>(TLinkedSystemsType::StaticClass());
  });
}

}  // namespace vq
