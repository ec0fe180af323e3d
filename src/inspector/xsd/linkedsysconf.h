// The configuration of linked external systems: a hierarchy of types whose
// top-level type carries an XML Schema ("configScheme": configItem /
// configSchema / xs:schema) while the types below it and the configurations
// carry values documents of that schema. TPropEditSystemConfData opens the
// values of a type or configuration in the schema-described settings item
// and, for a type, passes the changes down to its descendants by the
// inheritance mode the user chose. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/values/stdtypes.h"
#include "inspector/editors/stdeditors.h"

namespace pugi {
class xml_node;
}

namespace vq {

class TReferentItem;

VQ_TYPE(TConfigSchemeData, std::string);
VQ_TYPE(TConfigRAWXMLData, std::string);

// One type or configuration of the hierarchy, as the editing sees it.
class IConfItem {
 public:
  virtual ~IConfItem() = default;
  virtual bool IsType() = 0;  // false: a configuration
  virtual int32_t Ident() = 0;
  // The main parent; null or ident 0 is the root of the hierarchy.
  virtual IConfItem* MainParent() = 0;
  // The child types and configurations in order (other children skipped).
  virtual std::vector<IConfItem*> Children() = 0;
  virtual bool HasChildren() = 0;
  // "configScheme" of a type, "configRAWXML" of a configuration.
  virtual std::string Values() = 0;
  virtual void SetValues(const std::string& text) = 0;
  virtual std::string Name() = 0;
};

// The schema text of the hierarchy above (and including) t: the values of
// the top-level type reached through the main parents.
std::string TopSchema(IConfItem& t);
// The xs:schema element of a schema text (configItem / configSchema /
// xs:schema), or a null node (no parameters).
pugi::xml_node SchemaElement(const pugi::xml_node& document);
// The values a type hands down: the schema's defaults for a top-level type,
// else its own values, inherited (and then kept) when it has none.
std::string InheritedValues(IConfItem& t, const std::string& schemaText);
// Passes the change old -> new of t's values down to every descendant.
void PropagateToChildren(IConfItem& t, const std::string& oldValues, const std::string& newValues, uint8_t mode);
// The child's values with the change old -> new merged by mode (1 own only,
// 2 shared changes, 3 all changes, 4 substitution parameters only); schema
// is the xs:schema element's text.
std::string MergeValuesText(const std::string& schemaText, const std::string& oldValues, const std::string& newValues,
                            const std::string& childValues, uint8_t mode);

// The button action on item x: shows its values in the settings dialog
// through dialogs and stores the result (false: cancelled, nothing stored).
// Raises "Can't edit root item", "Schema is empty" or "unknown confItem type".
bool EditSystemConf(TUserDialogs& dialogs, IConfItem& x, const std::string& language, const std::string& storageFile);

// The hierarchy over the linked-system collections: nodes for reference
// items, kept as long as the tree.
class TRefConfTree {
 public:
  TRefConfTree();
  ~TRefConfTree();
  // Null for an item that is neither a type nor a configuration.
  IConfItem* Node(TReferentItem* item);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

class TPropEditSystemConfData : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TPropEditSystemConfData, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void ButtonClick(TEditInfo& info) override;
  // A type's change reaches its descendants: they are locked and recorded too.
  void AddAffectedObjects(std::vector<TObject*>& objects) override;
};

// The blob properties of linked-system types and configurations and their
// editor (idempotent).
void RegisterLinkedSystemConfEditors();

}  // namespace vq
