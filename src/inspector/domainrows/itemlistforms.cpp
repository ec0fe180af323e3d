#include "inspector/domainrows/itemlistforms.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/text/localize.h"
#include "domain/halls/imagelists.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/classes.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

std::string TextOf(TObject* item, const char* property) {
  const TPropInfo* p = item ? item->ClassType()->FindProperty(property) : nullptr;
  return p != nullptr && (p->Kind == tkString || p->Kind == tkLString || p->Kind == tkWString) ? GetStrProp(item, p)
                                                                                               : std::string();
}

}  // namespace

TfmItemListBase::TfmItemListBase(QWidget* owner, TCollection& items, const char* objectName, const std::string& caption)
    : QWidget(owner, Qt::Tool), items_(items), owner_(owner), designer_(dynamic_cast<TItemListDesigner*>(owner)) {
  setObjectName(objectName);
  setWindowTitle(QString::fromStdString(Translate(caption)));
  auto* layout = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout();
  auto* add = new QPushButton(QString::fromStdString(Translate("Add")), this);
  add->setObjectName("btnAddItem");
  auto* remove = new QPushButton(QString::fromStdString(Translate("Remove")), this);
  remove->setObjectName("btnRemove");
  buttons->addWidget(add);
  buttons->addWidget(remove);
  buttons->addStretch();
  layout->addLayout(buttons);
  tree_ = new QTreeWidget(this);
  tree_->setObjectName("tvItems");
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(false);
  layout->addWidget(tree_);
  connect(add, &QPushButton::clicked, this, [this] { AddItem(); });
  connect(remove, &QPushButton::clicked, this, [this] { RemoveSelected(); });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { SendSelection(); });
  // The designer's changes refresh the list first, then reach whoever handled them before.
  if (designer_ != nullptr) {
    chained_ = designer_->OnChange;
    designer_->OnChange = [this](TObject* object, int change) {
      if (!orphaned_) Refresh();
      if (chained_) chained_(object, change);
    };
  }
  resize(260, 320);
}

TfmItemListBase::~TfmItemListBase() {
  if (designer_ != nullptr) designer_->OnChange = chained_;
}

void TfmItemListBase::Orphan() {
  orphaned_ = true;
  hide();
  deleteLater();
}

void TfmItemListBase::AddItem() {
  if (orphaned_) return;
  items_.Add();
  AfterChange();
  Refresh();
}

void TfmItemListBase::RemoveSelected() {
  if (orphaned_) return;
  QTreeWidgetItem* current = tree_->currentItem();
  if (current == nullptr) return;
  const int index = tree_->indexOfTopLevelItem(current);
  if (index < 0 || index >= items_.Count()) return;
  // The owner may be showing the item: it lets go before the item goes.
  if (owner_ != nullptr) {
    TSelectObjectsEvent none({});
    QCoreApplication::sendEvent(owner_, &none);
  }
  items_.Delete(index);
  AfterChange();
  Refresh();
}

void TfmItemListBase::SendSelection() {
  QTreeWidgetItem* current = tree_->currentItem();
  const int index = current ? tree_->indexOfTopLevelItem(current) : -1;
  if (owner_ == nullptr || index < 0 || index >= items_.Count()) return;
  QCoreApplication::postEvent(owner_, new TSelectObjectsEvent({items_.Items(index)}));
}

TfmMenuItems::TfmMenuItems(QWidget* owner, TCollection& items, std::function<void()> rebuild)
    : TfmItemListBase(owner, items, "TfmMenuItems", "Menu Panel Items"), rebuild_(std::move(rebuild)) {
  Refresh();
}

void TfmMenuItems::AfterChange() {
  if (rebuild_) rebuild_();
}

void TfmMenuItems::Refresh() {
  QSignalBlocker block(tree_);
  tree_->clear();
  for (int i = 0; i < items_.Count(); ++i)
    tree_->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromStdString(TextOf(items_.Items(i), "Text"))}));
}

QImage DefaultImageNodeBitmap(int ident) {
  TReferentCollection* nodes = CollectionByRefNo(kImageNodesRefNo);
  auto* node = nodes ? nodes->Find<TImageNode>(ident) : nullptr;
  if (node == nullptr || node->GetImage().empty()) return QImage();
  QImage image;
  const std::string& bytes = node->GetImage();
  image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
  return image;
}

TfmImageListItems::TfmImageListItems(QWidget* owner, TCollection& entries)
    : TfmItemListBase(owner, entries, "TfmImageListItems", "Image List") {
  Refresh();
}

void TfmImageListItems::Refresh() {
  QSignalBlocker block(tree_);
  tree_->setUpdatesEnabled(false);
  tree_->clear();
  int next = 0;
  for (int i = 0; i < items_.Count(); ++i) {
    TObject* entry = items_.Items(i);
    auto* node = new QTreeWidgetItem(QStringList{QString::fromStdString(TextOf(entry, "FieldName"))});
    int shown = -1;
    const TPropInfo* p = entry->ClassType()->FindProperty("ImageIndex");
    if (p != nullptr && IsOrdKind(p->Kind)) {
      QImage bitmap = ImageNodeBitmapHook(static_cast<int>(GetOrdProp(entry, p)));
      if (!bitmap.isNull()) {
        // Fuchsia is the bitmaps' transparent colour.
        QPixmap pixmap = QPixmap::fromImage(bitmap);
        pixmap.setMask(pixmap.createMaskFromColor(QColor(255, 0, 255)));
        node->setIcon(0, QIcon(pixmap));
        shown = next++;
      }
    }
    node->setData(0, Qt::UserRole, shown);
    tree_->addTopLevelItem(node);
  }
  tree_->setUpdatesEnabled(true);
}

std::vector<int> TfmImageListItems::NodeImages() const {
  std::vector<int> images;
  for (int i = 0; i < tree_->topLevelItemCount(); ++i)
    images.push_back(tree_->topLevelItem(i)->data(0, Qt::UserRole).toInt());
  return images;
}

}  // namespace vq
