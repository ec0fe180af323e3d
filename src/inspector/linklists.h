// Lists of links edited in the any-items form: the class descriptions a
// generated property type applies to.
#pragma once

#include "inspector/propedit.h"

namespace vq {

class TGeneratedPropTypeClassInfos;

// "%d item types"; the button edits the list of the one inspected item as
// links to class descriptions (collection 96) and saves the item at once.
class TClassInfosListProperty : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TClassInfosListProperty, TvqPropertyEditor);
  bool HasAttribute(int attribute) override { return attribute == paDialog || attribute == paReadOnly; }
  TTypeKind GetPropKind() override { return tkString; }
  void GetValueText(std::string& text) override;
  void ButtonClick(TEditInfo& info) override;

 private:
  TGeneratedPropTypeClassInfos* List() const;
};

void RegisterLinkListEditors();

}  // namespace vq
