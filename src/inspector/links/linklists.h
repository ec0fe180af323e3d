// Lists of links edited in the any-items form: the class descriptions a
// generated property type applies to, the recipients of a scheduled report.
#pragma once

#include "inspector/base/propedit.h"
#include "inspector/editors/stdeditors.h"

namespace vq {

class TGeneratedPropTypeClassInfos;
class TScheduledReport;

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

// "[%d items]"; the button edits the report's recipients (roles and
// employees): removed ones are deleted, added ones made under the report,
// the others keep their items.
class TPropEditScheduledReportRecipients : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TPropEditScheduledReportRecipients, TvqStringProperty);
  bool HasAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void ButtonClick(TEditInfo& info) override;
};

void RegisterLinkListEditors();

}  // namespace vq
