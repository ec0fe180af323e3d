// A form scheme's assignments as inspector rows: one row per form class
// with the number of forms assigned, and under it a link row per active
// display resolution and touch mode naming the form used there. The table
// behind the rows is cached per scheme and rebuilt after an assignment or
// a change of the designed forms.
// A layout scheme's rows: one per document, with a sub-row per selector
// group of item pages counting the pages bound to the scheme's layout link
// of that document; its button opens the selector designer on them.
#pragma once

#include <map>
#include <memory>

#include "inspector/editors/stdeditors.h"
#include "inspector/links/linkprop.h"

namespace vq {

class TDisplayResolution;
class TDocumentMaketSchemeLink;
class TFormScheme;
class TIntValuesList;
class TReferentCollection;
struct TNotifyArgs;

class TFormSchemeDetailsInfoCache {
 public:
  TFormSchemeDetailsInfoCache();
  ~TFormSchemeDetailsInfoCache();
  // The existing table; null when the scheme has no details or none was built.
  TIntValuesList* GetSchemeTable(TFormScheme* scheme);
  // Null for a scheme without details; else the table rebuilt.
  TIntValuesList* BuildSchemeTable(TFormScheme* scheme);
  // 0 when no row matches all three keys.
  int32_t GetAssignedForm(TFormScheme* scheme, int32_t formClass, int32_t resolution, bool touch);
  // The number of different forms assigned to the form class.
  int32_t CountAssignedForms(TFormScheme* scheme, int32_t formClass);
  void InvalidateScheme(TFormScheme* scheme);
  // Every table, as after a change of the designed forms or the schemes.
  void InvalidateAll();
  // Tables built so far, for those who watch the cache work.
  int Builds = 0;

 private:
  void Watch();
  void CollectionChanged(const TNotifyArgs& args);
  std::map<TFormScheme*, std::unique_ptr<TIntValuesList>> tables_;
  TReferentCollection* watched_[2] = {nullptr, nullptr};
};

TFormSchemeDetailsInfoCache& FormSchemeDetailsInfoCache();

// A form-class row: its property index is the form class.
class TFormSchemeAssignmentEdit : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TFormSchemeAssignmentEdit, TvqPropertyEditor);
  void GetValue(std::string& value) override;
  bool GetAttribute(int attribute) override;
  void GetExtraProperties(TObject* owner, const TvqGetPropEditProc& proc) override;
};

class TFormSchemeAssignmentSubEdit : public TRefProperty {
  VQ_PROPERTY_EDITOR_CLASS(TFormSchemeAssignmentSubEdit, TRefProperty);
  TFormSchemeAssignmentSubEdit(TObject* owner, int count, TvqPropertyEditor* parent)
      : TRefProperty(owner, count, parent) {}
  TFormSchemeAssignmentSubEdit(TFormSchemeAssignmentEdit* parent, int32_t resolution, bool touch);

  int32_t GetRefName() override;
  void GetName(std::string& name) override;
  int32_t GetValueAt(int index) override;
  bool SuitableItem(const TSuitableItemInfo& info) override;
  bool HasAttribute(int attribute) override;
  void SetRefValue(int32_t value) override;

  int32_t ResolutionIdent = 0;
  TDisplayResolution* Resolution = nullptr;
  bool TouchScreen = false;

 private:
  int32_t FormClass();
};

// The selector pages of a layout link are those of this operation whose
// parameter is the link.
inline constexpr int32_t kMaketLinkPagesOperation = 929;

// A document's row of a layout scheme: its property index is the layout-link
// kind (the document). Sub-rows only once the scheme is saved.
class TMaketSelectorAssignProperty : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TMaketSelectorAssignProperty, TvqStringProperty);
  void GetValueText(std::string& text) override;
  bool GetAttribute(int attribute) override;
  // One row per selector group of item pages the user may see, in
  // collection order (waiting for the groups).
  void GetExtraProperties(TObject* owner, const TvqGetPropEditProc& proc) override;
};

// A selector group's row under a document: "%d pages" bound to the scheme's
// layout link; Edit makes the link when missing, opens the designer on the
// group's pages of the link and raises EPropertyUnchanged.
class TMaketSelectorAssignSubProperty : public TvqStringProperty {
  VQ_PROPERTY_EDITOR_CLASS(TMaketSelectorAssignSubProperty, TvqStringProperty);
  TMaketSelectorAssignSubProperty(TObject* owner, int count, TvqPropertyEditor* parent)
      : TvqStringProperty(owner, count, parent) {}
  TMaketSelectorAssignSubProperty(TMaketSelectorAssignProperty* parent, int32_t group);

  // Binds the existing layout link of the row's kind (none is made here).
  void SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) override;
  // The groups' link prefix and the group ident: a name the captions resolve.
  void GetName(std::string& name) override;
  void GetValueText(std::string& text) override;
  bool GetAttribute(int attribute) override;
  void ButtonClick(TEditInfo& info) override;
  void Edit(bool readOnly) override;

  int32_t LinkKind = 0;
  int32_t GroupIdent = 0;
  TDocumentMaketSchemeLink* Link = nullptr;
};

}  // namespace vq
