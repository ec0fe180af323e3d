// The XML form of objects, writing side: TXMLWriter writes an object with the
// plain, XML-ready writer and converts the stream into elements and
// attributes of an XML node (the reference editor's export, XML exchange).
#pragma once

#include <string_view>
#include <vector>

#include "refs/streams/netwriter.h"
#include "refs/streams/xmlform.h"

namespace pugi {
class xml_node;
}

namespace vq {

class TXMLWriter : public TNetWriter {
  VQ_OBJECT(TXMLWriter, TNetWriter)

 public:
  // mask as for CreateMask; builder null for the published properties.
  explicit TXMLWriter(std::string_view mask = "*", TPropListBuilder builder = nullptr);

  // Writes obj into node: a component as a component tree, a sorted
  // collection or keyed item as a collection, anything else as a property
  // list. Raises as the object writer does.
  void WriteObjectToXML(TObject* obj, pugi::xml_node& node);

  // Properties whose names hold "^" become "Property" elements.
  bool LinkPropsAsElements = false;
  // With LinkPropsAsElements: gathered under one "PropList" element.
  bool LinkPropsInPropList = false;
  // Enumerations, sets and Booleans as numbers.
  bool NumericValues = false;
  // The code page a string property's text is shown in: kCodePageThread
  // (3) by default, kCodePageUTF8 for UTF8String properties; the callback
  // may name another (and an extra value for its conversion). Text is
  // UTF-8 in the program, so every code page shows it as text, except
  // kCodePageBinary, which writes the bytes as a binary value (Base64).
  static constexpr uint32_t kCodePageThread = 3;
  static constexpr uint32_t kCodePageUTF8 = 65001;
  static constexpr uint32_t kCodePageBinary = 0x70000001;
  std::function<void(const TObject* instance, const TPropInfo* prop, uint32_t& codePage, int32_t& extra)> OnGetCodePage;

 protected:
  void WriteProperties(TObject* obj) override;
  bool WritesIdents() const override { return PlainMode && !NumericValues; }
  bool MatchesMask(std::string_view upperName, std::string_view className) const override;
  void WriteStrValue(const TObject* instance, const TPropInfo* prop, const std::string& utf8) override;
  void WriteSortCollection(TObject* obj, TSortCollection* collection) override;
  // Objects to show as children of obj ("RIChildItems"); none here.
  virtual void GetChildItems(TObject* obj, std::vector<TObject*>& children) {}

 private:
  bool childItemsWritten_ = false;
};

// Writes obj into node with writer, or with a TXMLWriter of mask "*" when null.
void WriteObjectToXML(TObject* obj, pugi::xml_node& node, TXMLWriter* writer = nullptr);

}  // namespace vq
