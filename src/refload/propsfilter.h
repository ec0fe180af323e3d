// The property filter of the XML reading command GetRefData: a tree of AND,
// OR and XOR nodes over property comparisons and regular-expression matches,
// built from the PROPFILTER elements of a request, and the writer filter that
// applies it (with the active-items option and an item test) to the items
// of a reference collection as they are written. One filter serves one
// command on one task.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "refs/streams/netwriter.h"

namespace pugi {
class xml_node;
}

namespace vq {

class TObject;
class TReferentItem;

class IPropsFilter {
 public:
  virtual ~IPropsFilter() = default;
  // True when object passes the whole tree. Raises EXMLCommonError-kind
  // Exceptions for a masked leaf on a set, EReadError for an unknown
  // enumeration name.
  virtual bool Matches(TObject* object) = 0;
};

// The filter of propFilters (a PROPFILTERS element) when it has at least one
// PROPFILTER child, else null. A leaf without Name, or without Value when
// Substring is absent, raises 3485.
std::shared_ptr<IPropsFilter> CreatePropsFilter(const pugi::xml_node& propFilters);

// A backslash before each of the characters NUL $ ( ) * + . ? [ \ ^ { |.
std::string EscapeRegexText(std::string_view text);

// Leaves out, for a reference collection, the items the test refuses, the
// unusable ones with onlyActive, and those the property filter rejects; when
// the task's time slice is used up it yields and raises "Data version
// changed on writing" when the collection changed meanwhile.
class TXMLNetWriterFilterClass : public TChainNetWriterFilterClass {
 public:
  using TItemTest = std::function<bool(TReferentItem* item)>;
  TXMLNetWriterFilterClass(std::shared_ptr<IPropsFilter> filter, bool onlyActive, TItemTest test = {})
      : filter_(std::move(filter)), onlyActive_(onlyActive), test_(std::move(test)) {}
  void Filter(TNetWriter& writer, TSortCollection* collection, bool& accept, TIdentItem* item) override;

 private:
  std::shared_ptr<IPropsFilter> filter_;
  bool onlyActive_;
  TItemTest test_;
};

}  // namespace vq
