// The items that refer to a reference item, as the referring-items window
// lists them: reference links through the link records (at most 255),
// system parameters and their exceptions naming the item, and what the
// registered collectors add. GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vq {

class TReferentItem;
class TStrings;

// Adds one line per referring item: the linking property's name (or
// empty) with the referring item as its object.
class TReferLinksCollector {
 public:
  virtual ~TReferLinksCollector() = default;
  virtual void Collect(TReferentItem* target, TStrings& list) {}
};
using TReferLinksCollectorClass = std::unique_ptr<TReferLinksCollector> (*)();

// Links made through properties whose inspector editor is a link editor
// (the generated properties among them): every item of every collection
// (1..255) whose link property names the target, once, with the property's
// name. An item the editor cannot read is passed over.
class TReferLinksByGeneratedPropsCollector : public TReferLinksCollector {
 public:
  void Collect(TReferentItem* target, TStrings& list) override;
  static std::unique_ptr<TReferLinksCollector> Make();
};

// Adds the class unless it is registered already.
void RegisterReferLinksCollector(TReferLinksCollectorClass collector);
void UnregisterReferLinksCollector(TReferLinksCollectorClass collector);
// Each registered class in registration order: made, asked, freed.
void CollectReferLinks(TReferentItem* target, TStrings& list);

// Whether "Referring Items" serves the selection: exactly one item that is
// a form detail or a modifier group, of a trade-object collection, or of a
// collection that reference links point into.
bool CanHaveReferLinks(const std::vector<TReferentItem*>& selection);

// Most referring items the reference-link search gives.
inline constexpr int kReferLinksLimit = 255;

// Every search in its order (reference links, parameters and their
// exceptions, the scans of the target's class: form schemes of a form
// detail, modifier schemes of a modifier group or modifier, selectors and
// keyboard layouts of a trade object; then the registered collectors); an
// item may be listed by more than one.
void CollectReferringItems(TReferentItem* target, TStrings& list);
// The rows of the window: the collected items that are not deleted.
std::vector<TReferentItem*> ReferringItems(TReferentItem* target);
// "Items that refers to %s '%s'" with the target's class caption and name.
std::string ReferLinksCaption(TReferentItem* target);

}  // namespace vq
