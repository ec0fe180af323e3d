#include "refedit/tree/chooser.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "inspector/links/linkprop.h"
#include "kernel/programcontext.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"
#include "refs/items/referent.h"
#include "ui/dialogs.h"
#include "ui/smalldlgs.h"

namespace vq {

bool ChooserOkEnabled(bool single, TClass chooserClass, const std::vector<TReferentItem*>& selected,
                      const TChooseFilter& filter) {
  if (single ? selected.size() != 1 : selected.empty()) return false;
  for (TReferentItem* item : selected) {
    if (item == nullptr) return false;
    if (chooserClass != nullptr && !item->InheritsFrom(chooserClass) &&
        !item->GetRealClass()->InheritsFrom(chooserClass))
      return false;
    if (filter && !filter(item)) return false;
  }
  return true;
}

bool ShowChooserModal(TfmRefEdit& form) {
  QDialog dialog;
  dialog.setWindowTitle(QString::fromStdString(form.Caption()));
  auto* layout = new QVBoxLayout(&dialog);
  auto* view = new TfmRefEditView(form, &dialog);
  layout->addWidget(view);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  // OK follows the selection, not idle time.
  const auto previous = form.OnViewChanged;
  form.OnViewChanged = [&form, ok, previous] {
    if (previous) previous();
    ok->setEnabled(form.OkEnabled());
  };
  ok->setEnabled(form.OkEnabled());
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    if (form.OkEnabled()) dialog.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  form.OnViewChanged = previous;
  return accepted;
}

bool ChooseItems(TUserDialogs& dialogs, TRefEditFormClass formClass, TClass itemClass,
                 std::vector<TReferentItem*>* items, const TChooseFilter& filter, bool single) {
  if (items == nullptr || formClass == nullptr) return false;
  std::unique_ptr<TfmRefEdit> form(formClass->Create(dialogs));
  form->SetModalSelect(single ? 1 : 2, itemClass);
  form->ChooseFilter = filter;
  TReferentItem* preselected = single && !items->empty() ? items->front() : nullptr;
  items->clear();
  form->AfterConstruction(nullptr, true);
  form->FormShow();
  if (preselected != nullptr) form->LocateItem(preselected);
  if (!form->Dialogs().RunModal(&ShowChooserModal, *form)) return false;
  *items = form->ChooserSelection();
  return true;
}

TReferentItem* ChooseItem(TUserDialogs& dialogs, TRefEditFormClass formClass, TClass itemClass,
                          const TChooseFilter& filter, TReferentItem* current) {
  std::vector<TReferentItem*> items;
  if (current != nullptr) items.push_back(current);
  if (!ChooseItems(dialogs, formClass, itemClass, &items, filter, true) || items.empty()) return nullptr;
  return items.front();
}

std::optional<int> ChooseStringModal(const std::string& caption, const std::vector<std::string>& lines) {
  TfmSelStr dialog;
  for (size_t i = 0; i < lines.size(); ++i) dialog.AddValue(lines[i], std::to_string(i));
  if (dialog.Execute(caption) != mrOk) return std::nullopt;
  const std::string value = dialog.GetSelectedValue();
  if (value.empty()) return std::nullopt;
  return std::stoi(value);
}

int ChooseString(TUserDialogs& dialogs, const std::string& caption, const std::vector<std::string>& lines) {
  // Nobody attending gives no line, not the first.
  return dialogs.RunModal(&ChooseStringModal, caption, lines).value_or(-1);
}

void InstallLinkChooser(TUserDialogs& dialogs) {
  RefEditFormForClassHook.Set(
      [](TClass itemClass) -> const void* { return FindRefEditFormClass(itemClass, kRefEditModeChoose); });
  RefChooseItemHook.Set([&dialogs](const TRefChooseRequest& request) -> TReferentItem* {
    const auto* formClass = static_cast<TRefEditFormClass>(request.FormClass);
    return ChooseItem(dialogs, formClass, request.ItemClass, request.Accept, request.Current);
  });
}

}  // namespace vq
