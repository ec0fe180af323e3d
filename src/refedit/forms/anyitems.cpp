#include "refedit/forms/anyitems.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include <algorithm>

#include "domain/periphery/scripts.h"
#include "kernel/programcontext.h"
#include "refedit/window/refeditview.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"

namespace vq {

TfmRefAnyItems::TfmRefAnyItems(TUserDialogs& dialogs, std::vector<int32_t> refNos, TAnyItemLinks* links,
                               std::string caption)
    : TfmRefEdit(dialogs), allowed_(std::move(refNos)), links_(links), caption_(std::move(caption)) {
  RegisterLinksOf(*links_);
}

void TfmRefAnyItems::RegisterLinksOf(TAnyItemLinks& links) {
  for (int32_t i = 0; i < links.GetCount(); ++i)
    if (auto* link = ObjectAs<TAnyItemLink>(static_cast<TObject*>(links.Item(i)))) RegisterRefNo(link->FRefNo);
}

void TfmRefAnyItems::RegisterRefNo(int32_t refNo) {
  if (refNo == 0 || std::find(known_.begin(), known_.end(), refNo) != known_.end()) return;
  known_.push_back(refNo);
  if (!initialised_) return;
  UpdateTabs();
  RedrawEditor();
}

void TfmRefAnyItems::AddLinkableCollection(int32_t refNo) {
  if (std::find(allowed_.begin(), allowed_.end(), refNo) == allowed_.end()) allowed_.push_back(refNo);
}

void TfmRefAnyItems::DeleteItem(TReferentItem* item) {
  if (item->GetCollection() == links_)
    links_->FreeItem(item);
  else
    TfmRefEdit::DeleteItem(item);
}

void TfmRefAnyItems::InitForm() {
  for (int32_t refNo : allowed_) RegisterRefNo(refNo);
  SetCollections({links_});
  TfmRefEdit::InitForm();
  initialised_ = true;
}

void TfmRefAnyItems::GetCaptionInfo(std::string& caption, int& imageIndex) {
  TfmRefEdit::GetCaptionInfo(caption, imageIndex);
  if (!caption_.empty()) caption = caption_;
}

void TfmRefAnyItems::TRules::SetupTab(TvqTab& tab) {
  if (tab.ItemClass == nullptr || !tab.ItemClass->InheritsFrom(TAnyItemLink::StaticClass())) return;
  tab.SetLinkPropName("ObjID");
  tab.SetTagPropName("RefNo");
  tab.ShowLinkTargets = true;
  for (int32_t refNo : form_.known_)
    if (CollectionByRefNo(refNo) != nullptr) tab.AddRefInfo(refNo, nullptr, {}, refNo);
}

void TfmRefAnyItems::CollectionChanged(const TNotifyArgs& args) {
  TfmRefEdit::CollectionChanged(args);
  if (args.Collection != links_) return;
  if (args.ChangeType == nInserted || args.ChangeType == nAddedAsChild) {
    if (auto* link = ObjectAs<TAnyItemLink>(static_cast<TObject*>(args.Item))) RegisterRefNo(link->FRefNo);
  } else if (args.ChangeType == nCollectionLoaded) {
    RegisterLinksOf(*links_);
  }
}

bool ShowAnyItemsModal(TfmRefAnyItems& form) {
  QDialog dialog;
  dialog.setWindowTitle(QString::fromStdString(form.Caption()));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new TfmRefEditView(form, &dialog));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    // The links the user made or removed are sent before the list is read.
    if (form.Session().Send(false)) dialog.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  dialog.resize(720, 480);
  return dialog.exec() == QDialog::Accepted;
}

bool EditAnyItemsList(const std::string& caption, const std::vector<int32_t>& refNos,
                      std::vector<TReferentItem*>& items, TUserDialogs& dialogs) {
  TAnyItemLinks links;
  links.AddLinks(items);
  TfmRefAnyItems form(dialogs, refNos, &links, caption);
  form.AfterConstruction(nullptr, false);
  form.FormShow();
  if (!form.Dialogs().RunModal(&ShowAnyItemsModal, form)) return false;
  std::vector<TReferentItem*> targets;
  for (int32_t i = 0; i < links.GetCount(); ++i) {
    auto* link = ObjectAs<TAnyItemLink>(static_cast<TObject*>(links.Item(i)));
    if (link == nullptr || link->IsDeleted()) continue;
    if (TReferentItem* target = link->GetTarget()) targets.push_back(target);
  }
  items = std::move(targets);
  return true;
}

}  // namespace vq
