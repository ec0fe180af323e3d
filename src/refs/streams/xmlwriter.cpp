#include "refs/streams/xmlwriter.h"

#include <pugixml.hpp>

#include <algorithm>

#include "core/data/sortcollection.h"
#include "rtl/scopeguard.h"

namespace vq {

VQ_BEGIN_CLASS(TXMLWriter)
VQ_END_CLASS

namespace {

std::string UpperAsciiName(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

}  // namespace

TXMLWriter::TXMLWriter(std::string_view mask, TPropListBuilder builder) : TNetWriter(TPlain::PlainXml) {
  PropListBuilder = std::move(builder);
  SetRootMask(mask);
}

bool TXMLWriter::MatchesMask(std::string_view upperName, std::string_view className) const {
  if (TNetWriter::MatchesMask(upperName, className)) return true;
  const size_t caret = upperName.find('^');
  if (!LinkPropsAsElements || caret == std::string_view::npos) return false;
  return TNetWriter::MatchesMask("PROP" + std::string(upperName.substr(0, caret)), className);
}

void TXMLWriter::WriteStrValue(const TObject* instance, const TPropInfo* prop, const std::string& utf8) {
  uint32_t codePage = prop && prop->PropType->Name == "UTF8String" ? kCodePageUTF8 : kCodePageThread;
  int32_t extra = 0;
  if (OnGetCodePage) OnGetCodePage(instance, prop, codePage, extra);
  if (codePage == kCodePageBinary) {
    WriteBinaryString(utf8);
    return;
  }
  // Text is UTF-8 inside the program; a UTF-8 value loses its byte-order mark.
  if (codePage == kCodePageUTF8 && utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    data_.WriteWideString(utf8.substr(3));
    return;
  }
  data_.WriteWideString(utf8);
}

void TXMLWriter::WriteSortCollection(TObject* obj, TSortCollection* collection) {
  RestoreOnExit keep(childItemsWritten_, false);
  TNetWriter::WriteSortCollection(obj, collection);
}

void TXMLWriter::WriteProperties(TObject* obj) {
  TNetWriter::WriteProperties(obj);
  if (childItemsWritten_) return;
  std::vector<TObject*> children;
  GetChildItems(obj, children);
  if (children.empty()) return;
  const TMask* savedMask = Mask();
  const std::string savedPrefix = PropPrefix;
  const bool savedPlain = PlainMode;
  const TMask* sub = SubMaskOf(savedMask, "RICHILDITEMS");
  WritePropName("RIChildItems");
  SetMask(sub);
  PropPrefix.clear();
  PlainMode = true;
  data_.WriteTag(TNetTag::Collection);
  int written = 0;
  for (TObject* child : children) {
    if (sub && !sub->ClassFilter.empty()) {
      const std::string cls = UpperAsciiName(child->ClassName());
      if (std::find(sub->ClassFilter.begin(), sub->ClassFilter.end(), cls) == sub->ClassFilter.end()) continue;
    }
    data_.WriteAnsiString(child->ClassName());
    data_.WriteTag(TNetTag::List);
    TNetWriter::WriteProperties(child);
    if (auto* keyed = ObjectAs<TIdentItem>(child); keyed && MatchesMask("IDENT", child->ClassName())) {
      WriteName("Ident");
      data_.WriteInteger(keyed->GetIdent());
    }
    data_.WriteTag(TNetTag::End);
    ++written;
  }
  data_.WriteTag(TNetTag::End);
  SetMask(savedMask);
  PropPrefix = savedPrefix;
  PlainMode = savedPlain;
  if (written > 0 && obj->Is<TSortCollection>()) childItemsWritten_ = true;
}

void TXMLWriter::WriteObjectToXML(TObject* obj, pugi::xml_node& node) {
  if (!obj) return;
  ClearData();
  WriteRoot(obj);
  const TXmlStreamKind kind = obj->Is<TComponent>()                                 ? TXmlStreamKind::ComponentTree
                              : obj->Is<TSortCollection>() || obj->Is<TIdentItem>() ? TXmlStreamKind::Collection
                                                                                    : TXmlStreamKind::PropertyList;
  TXmlFormOptions options;
  options.LinkPropsAsElements = LinkPropsAsElements;
  options.LinkPropsInPropList = LinkPropsInPropList;
  options.NumericValues = NumericValues;
  const std::string bytes = DataBytes();
  ClearData();
  PlainStreamToXML(bytes.data(), bytes.size(), kind, node, options);
}

void WriteObjectToXML(TObject* obj, pugi::xml_node& node, TXMLWriter* writer) {
  if (writer) {
    writer->WriteObjectToXML(obj, node);
    return;
  }
  TXMLWriter own;
  own.WriteObjectToXML(obj, node);
}

}  // namespace vq
