#include "inspector/xsd/xsdsettings.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "core/text/localize.h"
#include "core/values/stdtypes.h"
#include "inspector/editors/textbox.h"
#include "kernel/programcontext.h"
#include "refs/items/custprops.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"

namespace vq {

VQ_BEGIN_CLASS(TSettingsItemXML)
VQ_END_CLASS

void ParseOutsideXml(const std::string& text, pugi::xml_document& doc) {
  if (text.size() > kMaxSettingsXmlText) throw Exception("XML text is too large");
  // parse_doctype keeps a DOCTYPE as a node, so a DTD is seen and refused;
  // only the predefined and numeric entities are ever expanded.
  const pugi::xml_parse_result r =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
  if (!r) throw Exception(std::string("XML parse error: ") + r.description() + " at " + std::to_string(r.offset));
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_doctype) throw Exception("XML with a DTD is not accepted");
}

std::string XmlDocumentText(const pugi::xml_document& doc) {
  std::ostringstream out;
  doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

namespace {

constexpr const char* kEl = "xs:element";

// Names are short: compared in line, a settings item of thousands of
// parameters compares a great many of them.
inline bool Eq(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b)
    if (*a == 0) return true;
  return false;
}

// The first child element of node named name. In a document read by
// ParseOutsideXml only elements have names (neither processing
// instructions nor declarations are kept), so the name alone tells.
pugi::xml_node Child(const pugi::xml_node& node, const char* name) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (Eq(c.name(), name)) return c;
  return {};
}

// The first xs:element child of node's xs:complexType/xs:all, and the next
// xs:element after e.
pugi::xml_node FirstOfAll(const pugi::xml_node& node) {
  return Child(Child(Child(node, "xs:complexType"), "xs:all"), kEl);
}
pugi::xml_node NextElement(const pugi::xml_node& e) {
  for (pugi::xml_node n = e.next_sibling(); n; n = n.next_sibling())
    if (Eq(n.name(), kEl)) return n;
  return {};
}

pugi::xml_node TopLevel(const pugi::xml_node& schema, const char* kind, const std::string& name) {
  if (name.empty()) return {};
  for (pugi::xml_node n : schema.children(kind))
    if (name == n.attribute("name").value()) return n;
  return {};
}

// The name a type resolves to by its bases: complex types give
// "xs:complexType", simple types their restriction's base, again.
std::string ResolveBaseName(const pugi::xml_node& schema, std::string name) {
  for (int guard = 0; guard < 64; ++guard) {
    if (TopLevel(schema, "xs:complexType", name)) return "xs:complexType";
    pugi::xml_node simple = TopLevel(schema, "xs:simpleType", name);
    if (!simple) return name;
    name = simple.child("xs:restriction").attribute("base").value();
  }
  return name;
}

bool IsHintAttribute(std::string_view name) {
  // "vqeditor\:*." without regard to case: "vqeditor" and at least one more character.
  const std::string upper = UpperCase(name);
  const size_t at = upper.find("VQEDITOR");
  return at != std::string::npos && at + 8 < upper.size();
}

std::string StripControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != 7 && c != 10 && c != 13) out += c;
  return out;
}

std::string ArgString(const TVarRec& arg) {
  switch (arg.VType) {
    case vtString:
    case vtPChar:
    case vtAnsiString:
      return arg.VString();
    case vtChar:
      return std::string(1, arg.VChar());
    case vtWideChar:
      return WideToUtf8(std::u16string(1, arg.VWideChar()));
    case vtWideString:
    case vtPWideChar:
      return WideToUtf8(arg.VWideString());
    case vtVariant:
      try {
        return VarToStr(arg.VVariant());
      } catch (const Exception&) {
        break;
      }
    default:
      break;
  }
  throw Exception("illegal type for string");
}

const std::string& ArgText(const TVarRec& arg, std::string& storage) {
  if (arg.VType == vtString || arg.VType == vtPChar || arg.VType == vtAnsiString) return arg.VString();
  storage = ArgString(arg);
  return storage;
}

}  // namespace

const TTypeInfo* ResolveParameterType(const pugi::xml_node& schema, const pugi::xml_node& parameter) {
  const std::string type = parameter.attribute("type").value();
  const TTypeInfo* info = nullptr;
  if (XsTypeByName(type, info)) return info;
  pugi::xml_node simple = TopLevel(schema, "xs:simpleType", type);
  if (simple && simple.child("xs:restriction").child("xs:enumeration")) return VQ_TYPEINFO(TxsEnum);
  if (XsTypeByName(ResolveBaseName(schema, type), info)) return info;
  return VQ_TYPEINFO(TxsUnknown);
}

struct TSettingsItemXML::TImpl {
  // The xs:documentation entries of an element's first xs:annotation, read
  // once at the parse: the aliases text asks for several of them for every
  // parameter and group. Texts point into SchemaDoc; the entries of all
  // elements share one list.
  enum TSource : uint8_t { srcOther, srcCaptionText, srcCaption, srcDescription };
  struct TDoc {
    TSource Source = srcOther;
    const char* Lang = nullptr;  // null: no xml:lang
    const char* Text = "";
  };
  struct TAnnotations {
    bool Named = false;
    uint32_t First = 0, Count = 0;  // in Docs
  };
  std::vector<TDoc> Docs;
  struct TParameter {
    std::string Name;
    pugi::xml_node Schema;
    pugi::xml_node Parent;
    pugi::xml_node Value;
    const TTypeInfo* Type = nullptr;
    const char* Default = nullptr;  // in SchemaDoc; null: no default
    TAnnotations Notes;
    size_t Group = 0;  // in Groups
  };
  pugi::xml_document SchemaDoc;
  pugi::xml_node SchemaNode;  // xs:schema
  pugi::xml_document Values;
  const char* RootName = "";  // of the values document, in SchemaDoc
  std::vector<TParameter> Parameters;
  std::vector<TAnnotations> Groups;
  std::vector<const char*> GroupNames;  // in SchemaDoc; the parameters of a group follow each other
  // Name (without regard to case) -> first index, over the names in
  // Parameters, which do not change once built: open addressing in a table
  // of a power of two, as an item may bring thousands of names.
  class TNameIndex {
   public:
    void Build(const std::vector<TParameter>& params) {
      size_t size = 16;
      while (size < params.size() * 2) size <<= 1;
      slots_.assign(size, {0, -1});
      count_ = 0;
      for (size_t i = 0; i < params.size(); ++i) {
        const uint32_t hash = Hash(params[i].Name);
        size_t s = hash & (size - 1);
        while (slots_[s].Index >= 0 && !Same(params, slots_[s], hash, params[i].Name)) s = (s + 1) & (size - 1);
        if (slots_[s].Index >= 0) continue;  // the first of a name stays
        slots_[s] = {hash, int(i)};
        ++count_;
      }
    }
    int Find(const std::vector<TParameter>& params, std::string_view name) const {
      if (slots_.empty()) return -1;
      const uint32_t hash = Hash(name);
      for (size_t s = hash & (slots_.size() - 1);; s = (s + 1) & (slots_.size() - 1)) {
        if (slots_[s].Index < 0) return -1;
        if (Same(params, slots_[s], hash, name)) return slots_[s].Index;
      }
    }
    // Distinct names.
    size_t Count() const { return count_; }

   private:
    struct TSlot {
      uint32_t Hash;
      int Index;  // -1: empty
    };
    static uint32_t Hash(std::string_view s) {
      uint32_t h = 2166136261u;
      for (char c : s) h = (h ^ static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c)) * 16777619u;
      return h ^ (h >> 15);
    }
    static bool Same(const std::vector<TParameter>& params, const TSlot& slot, uint32_t hash, std::string_view name) {
      return slot.Hash == hash && SameText(params[size_t(slot.Index)].Name, name);
    }
    std::vector<TSlot> slots_;
    size_t count_ = 0;
  };
  TNameIndex ByName;
  int IndexOf(std::string_view name) const { return ByName.Find(Parameters, name); }
  // Value element -> parameter, made when first needed.
  std::unordered_map<const void*, int> ByValueNode;

  // No two groups and no two parameters share a name: then a value element
  // found by name is the first of its name.
  bool UniqueNames = true;

  // The first child element of parent named name; with unique names the
  // sibling after the last one found is tried first, as values mostly come
  // in schema order.
  pugi::xml_node FirstNamed(const pugi::xml_node& parent, const char* name, pugi::xml_node& after) const {
    pugi::xml_node next = after ? after.next_sibling() : parent.first_child();
    pugi::xml_node found = UniqueNames && next && Eq(next.name(), name) ? next : parent.child(name);
    if (found) after = found;
    return found;
  }

  // The values document from the schema with every default.
  void FillDefaults() {
    pugi::xml_node root = Values.append_child(RootName);
    size_t i = 0;
    for (size_t g = 0; g < GroupNames.size(); ++g) {
      pugi::xml_node groupValue = root.append_child(GroupNames[g]);
      for (; i < Parameters.size() && Parameters[i].Group == g; ++i) {
        TParameter& p = Parameters[i];
        p.Value = groupValue.append_child(p.Name.c_str());
        if (p.Default != nullptr) p.Value.text().set(p.Default);
      }
    }
  }

  // Stored values that are exactly the schema's shape (every group and
  // parameter once, in schema order, without attributes, parameters holding
  // only elements and texts) are what loading them over the defaults would
  // give: the parsed document becomes the values document as it is. Needs
  // unique names. False for any other shape, with Values untouched (the
  // parameters' Value may point into it: FillDefaults sets them anew).
  // Only elements have names here, so a name that matches is an element's.
  bool TakeStoredValues() {
    pugi::xml_node top = Values.first_child();
    if (!top || top.next_sibling() || *top.name() == 0 || top.first_attribute()) return false;
    pugi::xml_node g = top.first_child();
    size_t i = 0;
    for (size_t group = 0; group < GroupNames.size(); ++group, g = g.next_sibling()) {
      if (!g || *GroupNames[group] == 0 || !Eq(g.name(), GroupNames[group]) || g.first_attribute()) return false;
      pugi::xml_node v = g.first_child();
      for (; i < Parameters.size() && Parameters[i].Group == group; ++i, v = v.next_sibling()) {
        TParameter& p = Parameters[i];
        if (!v || p.Name.empty() || !Eq(v.name(), p.Name.c_str()) || v.first_attribute()) return false;
        for (pugi::xml_node c = v.first_child(); c; c = c.next_sibling())
          if (const pugi::xml_node_type type = c.type(); type != pugi::node_pcdata && type != pugi::node_element)
            return false;
        p.Value = v;
      }
      if (v) return false;
    }
    if (g) return false;
    // The document element's name is not checked: it takes the schema's.
    if (!Eq(top.name(), RootName)) top.set_name(RootName);
    return true;
  }

  // Loads the stored values of doc over the values document: the first
  // group and parameter of each name take them.
  void LoadValues(const pugi::xml_document& doc) {
    pugi::xml_node valuesRoot = Values.document_element();
    pugi::xml_node groupAfter;
    for (pugi::xml_node g : doc.document_element().children()) {
      if (g.type() != pugi::node_element) continue;
      pugi::xml_node groupValue = FirstNamed(valuesRoot, g.name(), groupAfter);
      if (!groupValue) continue;
      pugi::xml_node valueAfter;
      for (pugi::xml_node p : g.children()) {
        if (p.type() != pugi::node_element) continue;
        pugi::xml_node value = FirstNamed(groupValue, p.name(), valueAfter);
        if (!value) continue;
        // A text over a text (the common case) is replaced in place.
        pugi::xml_node from = p.first_child(), to = value.first_child();
        if (from && to && !from.next_sibling() && !to.next_sibling() && from.type() == pugi::node_pcdata &&
            to.type() == pugi::node_pcdata) {
          to.set_value(from.value());
          continue;
        }
        while (value.first_child()) value.remove_child(value.first_child());
        for (pugi::xml_node c : p.children())
          if (c.type() == pugi::node_element || c.type() == pugi::node_pcdata) value.append_copy(c);
      }
    }
  }

  // ASCII letters without regard to case; word is lower case.
  static bool IsWord(const char* text, const char* word) {
    for (; *word != 0; ++text, ++word)
      if ((*text >= 'A' && *text <= 'Z' ? *text + 32 : *text) != *word) return false;
    return *text == 0;
  }
  static TSource SourceOf(const char* source) {
    if (IsWord(source, "captiontext")) return srcCaptionText;
    if (IsWord(source, "caption")) return srcCaption;
    if (IsWord(source, "description")) return srcDescription;
    return srcOther;
  }

  static TAnnotations Annotate(const pugi::xml_node& element, std::vector<TDoc>& docs) {
    TAnnotations a;
    a.Named = bool(element.attribute("name"));
    return Annotate(element, a, docs);
  }
  // For an element whose Named is known.
  static TAnnotations Annotate(const pugi::xml_node& element, TAnnotations a, std::vector<TDoc>& docs) {
    a.First = uint32_t(docs.size());
    for (pugi::xml_node doc = Child(element, "xs:annotation").first_child(); doc; doc = doc.next_sibling()) {
      if (!Eq(doc.name(), "xs:documentation")) continue;
      TDoc d;
      bool sourceSeen = false;
      for (pugi::xml_attribute at = doc.first_attribute(); at; at = at.next_attribute()) {
        // The first of a name counts, as a look-up by name finds it.
        const char* name = at.name();
        if (!sourceSeen && Eq(name, "source")) {
          sourceSeen = true;
          d.Source = SourceOf(at.value());
        } else if (d.Lang == nullptr && Eq(name, "xml:lang")) {
          d.Lang = at.value();
        }
      }
      d.Text = doc.child_value();
      docs.push_back(d);
    }
    a.Count = uint32_t(docs.size()) - a.First;
    return a;
  }

  // The text an annotation gives, and whether its controls are dropped
  // (not for the default of an element without documentation).
  // Texts end in a NUL: the schema's and std::string's alike, so they are
  // measured while they are copied.
  struct TText {
    const char* Text;
    bool Strip = true;
  };
  static TText Annotation(const TAnnotations& a, const std::vector<TDoc>& docs, TSource source, const std::string& def,
                          const std::string& language) {
    if (a.Count == 0) return {def.c_str(), false};
    const char* result = "";
    bool useDefault = false;
    for (uint32_t i = a.First; i < a.First + a.Count; ++i) {
      const TDoc& doc = docs[i];
      if (doc.Source != source) continue;
      if (Blank(useDefault ? def.c_str() : result)) {
        useDefault = !a.Named;
        result = a.Named ? doc.Text : "";
      }
      if (doc.Lang != nullptr && Eq(language.c_str(), doc.Lang)) {
        useDefault = false;
        result = doc.Text;
        break;
      }
    }
    return {useDefault || *result == 0 ? def.c_str() : result, true};
  }
  static void Append(std::string& out, const TText& t) {
    if (!t.Strip) {
      out.append(t.Text);
      return;
    }
    const char* run = t.Text;
    const char* c = run;
    for (; *c != 0; ++c)
      if (*c == 7 || *c == 10 || *c == 13) {
        out.append(run, c);
        run = c + 1;
      }
    out.append(run, c);
  }
  static std::string GetAnnotation(const TAnnotations& a, const std::vector<TDoc>& docs, TSource source,
                                   const std::string& def, const std::string& language) {
    const TText t = Annotation(a, docs, source, def, language);
    return t.Strip ? StripControls(t.Text) : std::string(t.Text);
  }
  static std::string GetAnnotation(const pugi::xml_node& element, const char* source, const std::string& def,
                                   const std::string& language) {
    std::vector<TDoc> docs;
    const TAnnotations a = Annotate(element, docs);
    return GetAnnotation(a, docs, SourceOf(source), def, language);
  }
  bool OwnAliasesText(const std::string& language, std::string& text) const;
  static bool Blank(std::string_view text) {
    for (char c : text)
      if (static_cast<unsigned char>(c) > ' ') return false;
    return true;
  }
  static bool Blank(const char* text) {
    for (; *text != 0; ++text)
      if (static_cast<unsigned char>(*text) > ' ') return false;
    return true;
  }
};

TSettingsItemXML::TSettingsItemXML() : impl_(std::make_unique<TImpl>()) {
  Language = "en";
  AddAction("actionViewXMLEditValue", "XML", [this] { ViewXmlEditValue(); });
  AddAction("actionRestoreDefaults", "Default", [this] { RestoreDefaults(); });
}

TSettingsItemXML::~TSettingsItemXML() = default;

void TSettingsItemXML::SetArgs(const TArrayOfConst& args) {
  if (args.size() < 3) throw ERangeError("Range check error");
  // The texts are large: a text argument is read in place.
  std::string schemaCopy, valuesCopy;
  const std::string& schemaText = ArgText(args[0], schemaCopy);
  const std::string& valuesText = ArgText(args[1], valuesCopy);
  const std::string caption = ArgString(args[2]);
  const std::string language = args.size() > 3 ? ArgString(args[3]) : std::string("en");

  TImpl& m = *impl_;
  ParseOutsideXml(schemaText, m.SchemaDoc);
  m.SchemaNode = m.SchemaDoc.document_element();
  if (m.SchemaNode && std::string_view(m.SchemaNode.name()) != "xs:schema") m.SchemaNode = {};
  pugi::xml_node root = m.SchemaNode.child(kEl);
  if (root) m.RootName = root.attribute("name").value();
  // Parameters mostly share a few types: each type name is resolved once.
  std::vector<std::pair<const char*, const TTypeInfo*>> types;
  for (pugi::xml_node group = FirstOfAll(root); group; group = NextElement(group)) {
    m.GroupNames.push_back(group.attribute("name").value());
    m.Groups.push_back(TImpl::Annotate(group, m.Docs));
    for (pugi::xml_node param = FirstOfAll(group); param; param = NextElement(param)) {
      // One walk over the attributes; the first of a name counts.
      const char *name = nullptr, *typeName = nullptr, *def = nullptr;
      for (pugi::xml_attribute at = param.first_attribute(); at; at = at.next_attribute()) {
        const char* n = at.name();
        if (name == nullptr && Eq(n, "name"))
          name = at.value();
        else if (typeName == nullptr && Eq(n, "type"))
          typeName = at.value();
        else if (def == nullptr && Eq(n, "default"))
          def = at.value();
      }
      TImpl::TParameter p;
      if (name != nullptr) p.Name = name;
      p.Schema = param;
      p.Parent = group;
      p.Group = m.Groups.size() - 1;
      p.Default = def;
      if (typeName == nullptr) typeName = "";
      auto known = std::find_if(types.begin(), types.end(), [&](const auto& t) { return Eq(t.first, typeName); });
      if (known == types.end()) known = types.insert(known, {typeName, ResolveParameterType(m.SchemaNode, param)});
      p.Type = known->second;
      TImpl::TAnnotations named;
      named.Named = name != nullptr;
      p.Notes = TImpl::Annotate(param, named, m.Docs);
      m.Parameters.push_back(std::move(p));
    }
  }
  m.ByName.Build(m.Parameters);
  std::unordered_set<std::string_view> groups;
  for (const char* g : m.GroupNames) m.UniqueNames = m.UniqueNames && groups.insert(g).second;
  m.UniqueNames = m.UniqueNames && m.ByName.Count() == m.Parameters.size();
  if (valuesText.empty()) {
    m.FillDefaults();
  } else {
    // Stored values mostly have the schema's shape: they are parsed into
    // the values document and kept as they are when they do.
    {
      // A refused values text leaves the item with its defaults.
      ScopeFail defaults([&m] {
        m.Values.reset();
        m.FillDefaults();
      });
      ParseOutsideXml(valuesText, m.Values);
    }
    if (!m.UniqueNames || !m.TakeStoredValues()) {
      pugi::xml_document stored(std::move(m.Values));
      m.Values.reset();
      m.FillDefaults();
      m.LoadValues(stored);
    }
  }
  Caption = caption;
  Language = language;
}

void TSettingsItemXML::LoadValues(const std::string& text) {
  if (text.empty()) return;
  pugi::xml_document doc;
  ParseOutsideXml(text, doc);
  impl_->LoadValues(doc);
}

std::string TSettingsItemXML::SaveValuesToText() const { return XmlDocumentText(impl_->Values); }

pugi::xml_node TSettingsItemXML::SchemaRoot() const { return impl_->SchemaNode; }
pugi::xml_document& TSettingsItemXML::ValuesDocument() { return impl_->Values; }

int TSettingsItemXML::ParameterCount() const { return int(impl_->Parameters.size()); }

const std::string& TSettingsItemXML::ParameterName(int index) const { return impl_->Parameters.at(size_t(index)).Name; }

int TSettingsItemXML::IndexOfParameter(const std::string& name) const { return impl_->IndexOf(name); }

const TTypeInfo* TSettingsItemXML::ParameterType(int index) const { return impl_->Parameters.at(size_t(index)).Type; }

std::string TSettingsItemXML::ParameterAttribute(int index, const char* attribute) const {
  return impl_->Parameters.at(size_t(index)).Schema.attribute(attribute).value();
}

std::string TSettingsItemXML::GetParameterValue(int index) const {
  const TImpl::TParameter& p = impl_->Parameters.at(size_t(index));
  if (p.Type == VQ_TYPEINFO(TxsComplex)) {
    std::ostringstream out;
    p.Value.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
  }
  return p.Value.text().get();
}

void TSettingsItemXML::SetParameterValue(int index, const std::string& value) {
  const TImpl::TParameter& p = impl_->Parameters.at(size_t(index));
  if (p.Type == VQ_TYPEINFO(TxsComplex)) {
    pugi::xml_document doc;
    ParseOutsideXml(value, doc);
    pugi::xml_node node = p.Value;
    while (node.first_child()) node.remove_child(node.first_child());
    for (pugi::xml_node c : doc.document_element().children()) node.append_copy(c);
    return;
  }
  // The text replaces every child: a value is one text.
  pugi::xml_node node = p.Value;
  while (node.first_child()) node.remove_child(node.first_child());
  if (!value.empty()) node.text().set(value.c_str());
}

bool TSettingsItemXML::GetPropertyAttributes(const std::string& propName, TStrings& strings) {
  const int index = IndexOfParameter(propName);
  if (index < 0) return false;
  const TImpl& m = *impl_;
  const pugi::xml_node param = m.Parameters[size_t(index)].Schema;
  const std::string type = param.attribute("type").value();
  pugi::xml_node simple = TopLevel(m.SchemaNode, "xs:simpleType", type);
  pugi::xml_node restriction = simple.child("xs:restriction");
  if (restriction.child("xs:enumeration")) {
    for (pugi::xml_node e : restriction.children("xs:enumeration")) {
      const std::string value = e.attribute("value").value();
      strings.Add(value + "=" + m.GetAnnotation(e, "captiontext", value, Language));
    }
    return true;
  }
  if (simple && ResolveBaseName(m.SchemaNode, type) == "xs:integer") {
    if (pugi::xml_node min = restriction.child("xs:minInclusive"))
      strings.Add(std::string("minValue=") + min.attribute("value").value());
    if (pugi::xml_node max = restriction.child("xs:maxInclusive"))
      strings.Add(std::string("maxValue=") + max.attribute("value").value());
    return true;
  }
  bool any = false;
  for (pugi::xml_attribute a : param.attributes())
    if (IsHintAttribute(a.name())) {
      strings.Add(std::string(a.name()) + "=" + a.value());
      any = true;
    }
  return any;
}

uint8_t TSettingsItemXML::GetFormOptions() {
  return uint8_t((TSettingsItem::GetFormOptions() & ~(foOwnAliases | foDictionaryAliases)) | foOwnAliases);
}

// Without a name used twice and without a band key that names a parameter,
// every line keeps its own texts: the lines are written as they are read.
// False (nothing written) otherwise.
bool TSettingsItemXML::TImpl::OwnAliasesText(const std::string& language, std::string& text) const {
  if (ByName.Count() != Parameters.size()) return false;
  struct TRun {
    size_t First, Band;
    std::string Key, Caption, Help;
  };
  std::vector<TRun> runs;
  std::string key;
  for (size_t i = 0; i < Parameters.size(); ++i) {
    if (i > 0 && Parameters[i].Parent == Parameters[i - 1].Parent) continue;
    const TAnnotations& notes = Groups[Parameters[i].Group];
    key = GetAnnotation(notes, Docs, srcCaptionText, key, language);
    if (IndexOf(key) >= 0) return false;
    runs.push_back({i, 0, key, GetAnnotation(notes, Docs, srcCaption, key, language),
                    GetAnnotation(notes, Docs, srcDescription, key, language)});
  }
  // The lines of the parameters of run r.
  auto writeLines = [&](std::string& lines, size_t r) {
    const size_t end = r + 1 < runs.size() ? runs[r + 1].First : Parameters.size();
    for (size_t i = runs[r].First; i < end; ++i) {
      const TParameter& p = Parameters[i];
      lines.append(p.Name).push_back('=');
      Append(lines, Annotation(p.Notes, Docs, srcCaptionText, p.Name, language));
      lines.append("//", 2);
      Append(lines, Annotation(p.Notes, Docs, srcDescription, p.Name, language));
      lines.push_back('\n');
    }
  };
  auto writeBand = [&](const std::string& key, const TRun& t) {
    text.append("[").append(key).append("=").append(t.Caption).append("]//").append(t.Help).append("\n");
  };
  // Band keys told apart without regard to case (the common case): each run
  // is a band of its own with its own texts, written straight away.
  std::unordered_map<std::string, const TRun*> texts;
  for (const TRun& run : runs) texts[UpperCase(run.Key)] = &run;
  if (texts.size() == runs.size()) {
    for (size_t r = 0; r < runs.size(); ++r) {
      writeBand(runs[r].Key, runs[r]);
      writeLines(text, r);
    }
    return true;
  }
  struct TBand {
    const std::string* Key;
    std::string Lines;
  };
  std::vector<TBand> bands;
  for (size_t r = 0; r < runs.size(); ++r) {
    TRun& run = runs[r];
    size_t band = 0;
    while (band < bands.size() && *bands[band].Key != run.Key) ++band;
    if (band == bands.size()) bands.push_back({&run.Key, {}});
    writeLines(bands[band].Lines, r);
  }
  for (const TBand& b : bands) {
    writeBand(*b.Key, *texts[UpperCase(*b.Key)]);
    text.append(b.Lines);
  }
  return true;
}

std::string TSettingsItemXML::GetAliasesText() {
  const TImpl& m = *impl_;
  if (std::string own; m.OwnAliasesText(Language, own)) return own;
  struct TBand {
    std::string Key;
    std::vector<int> Params;
  };
  std::vector<TBand> bands;
  // Band keys and parameter names share one caption and help table: the
  // last text written for a name wins. Without a name used twice, every
  // parameter keeps its own texts and only band keys need the table.
  const bool shared = m.ByName.Count() != m.Parameters.size();
  std::vector<std::pair<std::string, std::string>> own(m.Parameters.size());
  std::unordered_map<std::string, std::pair<std::string, std::string>> texts;
  // Parameters whose name is also a band key: they share the table.
  std::vector<char> sharing(m.Parameters.size(), shared ? 1 : 0);
  std::string key, bandCaption, bandHelp;
  pugi::xml_node group;
  size_t band = 0;
  for (size_t i = 0; i < m.Parameters.size(); ++i) {
    const TImpl::TParameter& p = m.Parameters[i];
    // The parameters of one group share its band texts (a group without a
    // band key takes the key of the parameter before it, which is the same).
    if (i == 0 || p.Parent != group) {
      group = p.Parent;
      const TImpl::TAnnotations& notes = m.Groups[p.Group];
      key = m.GetAnnotation(notes, m.Docs, TImpl::srcCaptionText, key, Language);
      bandCaption = m.GetAnnotation(notes, m.Docs, TImpl::srcCaption, key, Language);
      bandHelp = m.GetAnnotation(notes, m.Docs, TImpl::srcDescription, key, Language);
      band = 0;
      while (band < bands.size() && bands[band].Key != key) ++band;
      if (band == bands.size()) bands.push_back({key, {}});
      if (const int named = m.IndexOf(key); named >= 0) sharing[size_t(named)] = 1;
    }
    bands[band].Params.push_back(int(i));
    const bool last = i + 1 == m.Parameters.size() || m.Parameters[i + 1].Parent != group;
    if (shared || last) texts[UpperCase(key)] = {bandCaption, bandHelp};
    own[i] = {m.GetAnnotation(p.Notes, m.Docs, TImpl::srcCaptionText, p.Name, Language),
              m.GetAnnotation(p.Notes, m.Docs, TImpl::srcDescription, p.Name, Language)};
    if (sharing[i] && (shared || texts.count(UpperCase(p.Name)))) texts[UpperCase(p.Name)] = own[i];
  }
  std::string text;
  for (const TBand& b : bands) {
    const auto& bt = texts[UpperCase(b.Key)];
    text.append("[").append(b.Key).append("=").append(bt.first).append("]//").append(bt.second).append("\n");
    for (int i : b.Params) {
      const std::string& name = m.Parameters[size_t(i)].Name;
      const std::pair<std::string, std::string>* pt = &own[size_t(i)];
      if (sharing[size_t(i)])
        if (auto it = texts.find(UpperCase(name)); it != texts.end()) pt = &it->second;
      text.append(name).append("=").append(pt->first).append("//").append(pt->second).append("\n");
    }
  }
  return text;
}

void TSettingsItemXML::Apply() {
  TSettingsItem::Apply();
  for (const TImpl::TParameter& p : impl_->Parameters) {
    if (!SameText(p.Schema.attribute("nillable").value(), "false")) continue;
    pugi::xml_node first = p.Value.first_child();
    const bool empty = (!first && std::string_view(p.Value.text().get()).empty()) ||
                       (first && !first.next_sibling() && first.type() == pugi::node_pcdata &&
                        std::string_view(first.value()).empty());
    if (empty) throw Exception(Translate("Required parameter is empty"));
  }
}

void TSettingsItemXML::EditProperty(const std::string& name, bool& allowEdit) {
  if (!ChildMode) {
    allowEdit = true;
    return;
  }
  const int index = IndexOfParameter(name);
  allowEdit = index < 0 || !SameText(ParameterAttribute(index, "block"), "substitution");
}

void TSettingsItemXML::AllowEmptyProperty(const std::string& name, bool& allow) {
  const int index = IndexOfParameter(name);
  allow = index < 0 || !SameText(ParameterAttribute(index, "nillable"), "false");
}

uint8_t TSettingsItemXML::GetInheritanceMode() {
  const uint8_t inherited = TSettingsItem::GetInheritanceMode();
  if (inherited != imUndecided) return inherited;
  if (!AskInheritance) {
    InheritanceMode = imOwnOnly;
    return InheritanceMode;
  }
  uint8_t result = imUndecided;
  int vote = 0;  // the last vote cast, 0 none
  bool undecided = false;
  for (const TImpl::TParameter& p : impl_->Parameters) {
    const std::string block = p.Schema.attribute("block").value();
    if (block.empty()) {
      undecided = true;
      break;
    }
    if (block == "substitution")
      vote = imAllChanges;
    else if (block == "extension")
      vote = imOwnOnly;
    if (vote == 0 || result == imPerParameter) continue;
    if (result == imUndecided)
      result = uint8_t(vote);
    else if (result != vote)
      result = imPerParameter;
  }
  if (undecided) return imUndecided;
  InheritanceMode = result;
  return result;
}

void TSettingsItemXML::RestoreDefaults() {
  TImpl& m = *impl_;
  if (m.ByValueNode.empty())
    for (size_t i = 0; i < m.Parameters.size(); ++i)
      m.ByValueNode.emplace(m.Parameters[i].Value.internal_object(), int(i));
  std::vector<pugi::xml_node> stack{m.Values.document_element()};
  while (!stack.empty()) {
    pugi::xml_node e = stack.back();
    stack.pop_back();
    if (!e) continue;
    pugi::xml_node first = e.first_child();
    if (first && first.type() != pugi::node_pcdata) {
      std::vector<pugi::xml_node> children;
      for (pugi::xml_node c : e.children())
        if (c.type() == pugi::node_element) children.push_back(c);
      stack.insert(stack.end(), children.rbegin(), children.rend());
      continue;
    }
    auto it = m.ByValueNode.find(e.internal_object());
    if (it == m.ByValueNode.end()) continue;
    const TImpl::TParameter& p = m.Parameters[size_t(it->second)];
    if (ChildMode && SameText(p.Schema.attribute("block").value(), "substitution")) continue;
    if (pugi::xml_attribute def = p.Schema.attribute("default")) {
      while (e.first_child()) e.remove_child(e.first_child());
      if (*def.value()) e.text().set(def.value());
    }
  }
}

void TSettingsItemXML::ViewXmlEditValue() {
  TTextBoxModel box;
  box.Caption = "XML";
  box.ReadOnly = true;
  box.Filter = "XML (UTF8)|*.xml|XML (UTF8 with BOM)|*.xml|XML (ANSI)|*.xml|" + box.Filter;
  box.Encodings = {tbeUTF8, tbeBOMUtf8, tbeANSI, tbeUTF8};
  box.DefaultExt = ".xml";
  box.Text = SaveValuesToText();
  if (Dialogs().RunModal(&DefaultShowTextBox, box, Dialogs())) LoadValues(box.Text);
}

// ---- the parameters as custom properties

namespace {

TSettingsItemXML* ItemOf(const TObject* object) {
  return dynamic_cast<TSettingsItemXML*>(const_cast<TObject*>(object));
}

void GetParameter(const TObject* object, const TPropInfo* prop, std::string& value) {
  TSettingsItemXML* item = ItemOf(object);
  value = item && prop->Index >= 0 && prop->Index < item->ParameterCount() ? item->GetParameterValue(prop->Index)
                                                                           : std::string();
}

void SetParameter(TObject* object, const TPropInfo* prop, const std::string& value) {
  TSettingsItemXML* item = ItemOf(object);
  if (item && prop->Index >= 0 && prop->Index < item->ParameterCount()) item->SetParameterValue(prop->Index, value);
}

class TSettingsItemXMLPropEnumerator : public TCustPropEnumerator {
 public:
  void Enumerate(TClass, TObject* instance, TStrings*, TPropList& list) override {
    if (instance == nullptr) return;
    TSettingsItemXML* item = ItemOf(instance);
    if (item == nullptr)
      throw EAssertionFailed("TSettingsItemXMLPropEnumerator.intEnumItemProps: illegal APersistent parameter", __FILE__,
                             __LINE__);
    // Interning looks every record up under a lock: the record interned
    // last for each index is remembered with what was asked for it, and an
    // item of the same parameters (the same schema opened again) reuses
    // them. Interning gives one record per description for good, so the
    // reused record is what interning would give.
    thread_local std::vector<TInterned> interned;
    if (interned.size() < size_t(item->ParameterCount())) interned.resize(size_t(item->ParameterCount()));
    for (int i = 0; i < item->ParameterCount(); ++i) {
      const TTypeInfo* type = item->ParameterType(i);
      const std::string& name = item->ParameterName(i);
      TInterned& known = interned[size_t(i)];
      if (known.Prop != nullptr && known.Type == type && known.Name == name) {
        list.push_back(known.Prop);
        continue;
      }
      AddIndexedProp(list, type, nullptr, reinterpret_cast<TPropThunk>(&SetParameter),
                     reinterpret_cast<TPropThunk>(&GetParameter), i, name);
      known = {type, name, list.back()};
    }
  }

 private:
  struct TInterned {
    const TTypeInfo* Type = nullptr;
    std::string Name;
    const TPropInfo* Prop = nullptr;
  };
};

}  // namespace

void RegisterSettingsItemXMLEnumerator() {
  UnregisterEnumerator<TSettingsItemXMLPropEnumerator>(TSettingsItemXML::StaticClass());
  RegisterEnumerator<TSettingsItemXMLPropEnumerator>(TSettingsItemXML::StaticClass());
}

}  // namespace vq
