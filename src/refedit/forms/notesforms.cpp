#include "refedit/forms/notesforms.h"

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "domain/halls/screenforms.h"
#include "refedit/tree/classtree.h"
#include "refedit/usage/filtersform.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refedittypes.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/object.h"

namespace vq {

tErrorDescr eNewItemNeedsTemplate{.Code = 5111,
                                  .Raise = 1,
                                  .NoLastError = 1,
                                  .Format = "To create a new item use right mouse click on existing item."};

namespace {

class TfmStickyNotes : public TfmRefEdit {
 public:
  using TfmRefEdit::TfmRefEdit;
  std::string FormClassName() const override { return "TfmStickyNotes"; }
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kFormsRefNo, true, true));
    notesForm_ = FindItemByRefNo(kFormsRefNo, kNotesFormIdent, true);
    if (TvqClassTree* tree = Tree()) {
      // Loaded note sets are plain form details of a screen-saver note form.
      tree->Rule().ItemClasses = {TVQ7Form::StaticClass(), TVQ7FormDetail::StaticClass(),
                                  TVQ7NotesStore::StaticClass()};
      tree->SetAcceptItem(&OnlyNotesForm, this);
    }
    SetUsageForm(FindUsageFormClass("TfmFilterStickyNotes"), {TVQ7NotesStore::StaticClass()}, "");
    TfmRefEdit::InitForm();
    if (TvqClassTree* tree = Tree()) {
      tree->SetShowRoot(false);
      tree->drawTreeItems();
    }
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Sticky Notes";
    imageIndex = 64;
  }

 private:
  static bool OnlyNotesForm(void* data, TReferentItem* item, TReferentItem*) {
    return item == static_cast<TfmStickyNotes*>(data)->notesForm_;
  }
  TReferentItem* notesForm_ = nullptr;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmStickyNotes, TRefEditRules> {
   public:
    using TFormRules<TfmStickyNotes, TRefEditRules>::TFormRules;

    bool ItemVisible(TReferentItem* item) override {
      auto* detail = ObjectAs<TVQ7FormDetail>(static_cast<TObject*>(item));
      return IRefEditRowPolicy::ItemVisible(item) && (detail == nullptr || detail->GetFormType() == ftScreenSaverNote);
    }
    // New note sets are copies of existing ones.
    TReferentItem* ExecuteAddAction(TvqAddAction& action) override {
      if (action.CreatingCopyOf == nullptr) ProcessErrorDescrNoArgs(eNewItemNeedsTemplate);
      return IRefEditMakePolicy::ExecuteAddAction(action);
    }
  };

 private:
  TRules rules_{*this};
};

TfmRefEdit* MakeStickyNotes(TUserDialogs& dialogs) { return new TfmStickyNotes(dialogs); }

const TRefEditFormClassInfo kNotesForms[] = {{"TfmStickyNotes", &MakeStickyNotes}};

}  // namespace

TNotesCommandState NotesDefaultCommandState() {
  TNotesCommandState state;
  state.Caption = Translate("Add New Sticky &Note");
  state.Hint = Translate("Add New Sticky Note");
  return state;
}

bool AddStickyNote(INotesDesigner& designer) {
  if (designer.ReadOnly()) return false;
  TStickyNote note;
  designer.CursorClientPoint(note.Left, note.Top);
  note.Text = Translate("");
  designer.RegisterNewComponent(note);
  return true;
}

TRefEditFormClass FindNotesEditorForm(std::string_view name) {
  for (const TRefEditFormClassInfo& info : kNotesForms)
    if (info.Name == name) return &info;
  return nullptr;
}

}  // namespace vq
