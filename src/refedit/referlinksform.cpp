#include "refedit/referlinksform.h"

#include <QAction>
#include <QHeaderView>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/localize.h"
#include "domain/access.h"
#include "domain/namedclassifier.h"
#include "kernel/programcontext.h"
#include "refedit/refeditreg.h"
#include "refedit/referlinks.h"
#include "refs/refcollection.h"
#include "refs/referent.h"
#include "rtl/scopeguard.h"

namespace vq {

bool TReferLinksModel::ShowReferrers(TReferentItem* target) {
  target_ = target;
  rows_ = target != nullptr ? ReferringItems(target) : std::vector<TReferentItem*>();
  return !rows_.empty();
}

std::string TReferLinksModel::Caption() const { return ReferLinksCaption(target_); }

std::string TReferLinksModel::RowType(int row) const { return Translate(rows_.at(size_t(row))->GetClassCaption()); }

std::string TReferLinksModel::RowName(int row) const { return rows_.at(size_t(row))->GetCaption(false); }

void TReferLinksModel::DeleteRow(int row) {
  TReferentItem* item = rows_.at(size_t(row));
  if (auto* named = dynamic_cast<TCustomNamedClassifierItem*>(item); named != nullptr && HasItemStatus(item)) {
    item->BeginEdit();
    ScopeFail cancel([item] {
      if (item->IsEditing()) item->Cancel();
    });
    named->SetStatus(rsDeleted);
    item->Post();
  } else {
    // The row goes first: the item is freed by its removal.
    rows_.erase(rows_.begin() + row);
    item->Delete(0, false);
    return;
  }
  rows_.erase(rows_.begin() + row);
}

TfmReferLinks::TfmReferLinks(QWidget* parent) : QWidget(parent), list_(new QTreeWidget(this)) {
  setObjectName("fmReferLinks");
  list_->setObjectName("lvList");
  list_->setColumnCount(2);
  list_->setHeaderLabels({QString::fromStdString(Translate("Type")), QString::fromStdString(Translate("Name"))});
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->header()->setStretchLastSection(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
  auto* remove = new QAction(this);
  remove->setObjectName("aDelete");
  remove->setText(QString::fromStdString(Translate("&Delete")));
  remove->setShortcut(QKeySequence::Delete);
  remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(remove, &QAction::triggered, this, [this] {
    const int row = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
    if (row < 0) return;
    model_.DeleteRow(row);
    Reload();
  });
  addAction(remove);
  Reload();
}

bool TfmReferLinks::ShowReferrers(TReferentItem* target) {
  const bool any = model_.ShowReferrers(target);
  Reload();
  return any;
}

void TfmReferLinks::Reload() {
  setWindowTitle(QString::fromStdString(model_.Caption()));
  list_->clear();
  for (int row = 0; row < static_cast<int>(model_.Rows().size()); ++row)
    list_->addTopLevelItem(new QTreeWidgetItem(
        {QString::fromStdString(model_.RowType(row)), QString::fromStdString(model_.RowName(row))}));
  list_->resizeColumnToContents(0);
}

void DefaultOpenReferLinks(TReferentItem* target) {
  static QPointer<TfmReferLinks> window;
  if (window.isNull()) {
    window = new TfmReferLinks();
    window->setAttribute(Qt::WA_DeleteOnClose);
  }
  window->ShowReferrers(target);
  window->show();
  window->raise();
  window->activateWindow();
}

namespace {

class TReferringItems : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return 11; }
  std::vector<TClass> GetItemClasses() const override { return {TReferentItem::StaticClass()}; }
  std::string_view ActionClassName() const override { return "TReferringItems"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = Translate("Referring Items");
    info.Visible = true;
    info.Enabled = CanHaveReferLinks(info.Items);
  }
  void Execute(TRefEditActionInfo& info) override {
    if (CanHaveReferLinks(info.Items)) ProgramDialogs().RunModal(&DefaultOpenReferLinks, info.Items.front());
  }
};

}  // namespace

void RegisterReferringItemsAction() {
  static TReferringItems action;
  if (action.Index() < 0) action.Register();
}

}  // namespace vq
