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
