// A form scheme's assignments as inspector rows: one row per form class
// with the number of forms assigned, and under it a link row per active
// display resolution and touch mode naming the form used there. The table
// behind the rows is cached per scheme and rebuilt after an assignment or
// a change of the designed forms.
#pragma once

#include <map>
#include <memory>

#include "inspector/links/linkprop.h"

namespace vq {

class TDisplayResolution;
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

}  // namespace vq
