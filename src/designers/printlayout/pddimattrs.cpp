#include "designers/printlayout/pddimattrs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "core/text/localize.h"
#include "core/text/strlstut.h"
#include "domain/model/itempaths.h"
#include "inspector/base/propaliases.h"
#include "kernel/programcontext.h"
#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/pdtrans.h"
#include "refedit/window/aliascache.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

void SortNodes(std::vector<std::unique_ptr<TAttrNode>>& nodes) {
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const auto& a, const auto& b) { return CompareText(a->Rec.Caption, b->Rec.Caption) < 0; });
  for (auto& node : nodes) SortNodes(node->Children);
}

TAttrNode* AddNode(std::vector<std::unique_ptr<TAttrNode>>& list, TAttrNode* parent, TAttrFieldRec rec) {
  auto node = std::make_unique<TAttrNode>();
  node->Rec = std::move(rec);
  node->Parent = parent;
  list.push_back(std::move(node));
  return list.back().get();
}

void AddPlaceholder(TAttrNode* node) {
  if (node->Rec.Link <= 0) return;
  TAttrNode* placeholder = AddNode(node->Children, node, {});
  placeholder->Placeholder = true;
}

std::string CleanCaption(const std::string& caption) {
  static constexpr std::array<std::string_view, 5> kRemoved{" ", ".", "\\", "-", "/"};
  return RemoveSubStrings(kRemoved, caption);
}

QColor ColourOf(uint32_t colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

}  // namespace

int TAttrNode::Level() const { return Parent ? Parent->Level() + 1 : 0; }

TAttrNode* TAttrNode::Child(const std::string& caption) const {
  for (const auto& child : Children)
    if (child->Rec.Caption == caption) return child.get();
  return nullptr;
}

std::vector<TRefAttribute> ReferenceAttributes(int32_t refNo) {
  std::vector<TRefAttribute> attributes;
  TReferentCollection* collection = GetCollectionByRefNo(refNo, true, false);
  if (!collection) return attributes;
  std::vector<TClass> classes;
  collection->CollectItemClasses(classes);
  TvqAliases aliases;
  // An item brings the aliases of its class info too; an empty collection only its class's.
  if (collection->GetCount() > 0)
    LoadObjectAliases(collection->Item(0), aliases);
  else
    LoadAliasesOfClass(classes.empty() ? nullptr : classes.front(), aliases);
  for (int i = 0; i < aliases.PropertyCount(); ++i) {
    const TvqPropItem& prop = aliases.Property(i);
    if (!prop.Visible()) continue;
    TRefAttribute attribute{Translate("Other"), {}, prop.Name, prop.Caption, prop.AuxHelp, 0};
    if (const TvqBandItem* band = aliases.FindBand(prop.Band)) {
      attribute.Band = band->Caption;
      attribute.BandHelp = band->AuxHelp;
    }
    attribute.Link = GetLinkedCollectionNum(refNo, prop.Name);
    attributes.push_back(std::move(attribute));
  }
  return attributes;
}

TDimAttrsModel::TDimAttrsModel(TPDReport* report, TPDBand* band, TRefAttributeSource source)
    : report_(report), band_(band), source_(std::move(source)) {}

TAttrNode* TDimAttrsModel::Root(const std::string& caption) const {
  for (const auto& root : roots_)
    if (root->Rec.Caption == caption) return root.get();
  return nullptr;
}

void TDimAttrsModel::BuildTree() {
  roots_.clear();
  Chosen = nullptr;
  const TPDVariables& predefined = GlobalVariables();
  if (predefined.Count() > 0) {
    TAttrNode* group = AddNode(roots_, nullptr, {false, 0, Translate("Predefine"), {}, {}, kClrFuchsia});
    for (int i = 0; i < predefined.Count(); ++i) {
      const TPDVariable& variable = *predefined.Variable(i);
      AddNode(group->Children, group, {true, 0, variable.UserName, {}, variable.Name(), kClrFuchsia});
    }
  }
  TAttrNode* escape = AddNode(roots_, nullptr, {false, 0, Translate("Escape"), {}, {}, kClrMaroon});
  for (const std::string& command : PrinterCodeNames())
    AddNode(escape->Children, escape, {true, -1, command, {}, command, kClrMaroon});
  if (report_ && report_->IVars()->Count() > 0) {
    TAttrNode* group = AddNode(roots_, nullptr, {false, 0, Translate("Internal"), {}, {}, kClrRed});
    group->Expanded = true;
    for (int i = 0; i < report_->IVars()->Count(); ++i) {
      const TPDVariable& variable = *report_->IVars()->Variable(i);
      AddNode(group->Children, group, {true, 0, variable.UserName, {}, variable.Name(), kClrRed});
    }
  }
  TPDDataSource* source = report_ ? report_->DataSource() : nullptr;
  if (source) {
    if (!source->Prepared()) source->Prepare();
    TPDDataSet* own = band_ ? band_->GetDataSet() : nullptr;
    if (AllDataSets || !own || own->IsVirtual()) {
      for (int i = 0; i < source->GetDataSetCount(); ++i) AddDataSet(source->GetDataSet(i)->Name());
    } else {
      for (TPDObject* object = band_; object; object = object->Parent())
        if (auto* band = dynamic_cast<TPDBand*>(object); band && band->GetDataSet())
          AddDataSet(band->GetDataSet()->Name());
    }
  }
  for (auto& root : roots_) SortNodes(root->Children);
}

void TDimAttrsModel::AddDataSet(const std::string& name) {
  for (const auto& root : roots_)
    if (root->Rec.IsItem && SameText(root->Rec.Name, name)) return;
  const TPDDataSet* dataSet = report_->DataSource()->DataSetByName(name);
  if (!dataSet) return;
  TAttrNode* node =
      AddNode(roots_, nullptr, {true, dataSet->RefColNum, GetDataSetDisplayName(*dataSet), {}, name, kClrGreen});
  AddPlaceholder(node);
  const TPDFieldDefs& fields = *dataSet->FieldDefs();
  for (int i = 0; i < fields.Count(); ++i) {
    const TPDFieldDef& field = *fields.GetFieldDef(i);
    if (!field.Visible) continue;
    TAttrNode* entry =
        AddNode(node->Children, node, {true, field.RefColNum, field.UserName(), {}, field.FieldName(), kClrGreen});
    AddPlaceholder(entry);
  }
  node->Expanded = IsBandDataSet(name);
}

bool TDimAttrsModel::IsBandDataSet(const std::string& name) const {
  if (!band_) return false;
  if (SameText(band_->DataSetName(), name)) return true;
  const TPDDataSet* own = band_->GetDataSet();
  return own && (SameText(own->Name(), name) || SameText(own->SystemName(), name));
}

void TDimAttrsModel::Expand(TAttrNode* node) {
  if (!node) return;
  if (node->HasPlaceholder()) {
    node->Children.clear();
    std::vector<std::pair<std::string, TAttrNode*>> bands;
    for (const TRefAttribute& attribute : source_ ? source_(node->Rec.Link) : std::vector<TRefAttribute>{}) {
      TAttrNode* band = nullptr;
      for (auto& [caption, existing] : bands)
        if (caption == attribute.Band) band = existing;
      if (!band) {
        band = AddNode(node->Children, node, {false, 0, attribute.Band, attribute.BandHelp, {}, kClrBlack});
        bands.emplace_back(attribute.Band, band);
      }
      if (attribute.Caption.empty()) continue;
      TAttrNode* entry = AddNode(band->Children, band,
                                 {true, attribute.Link, attribute.Caption, attribute.Help, attribute.Name, kClrBlue});
      AddPlaceholder(entry);
    }
    SortNodes(node->Children);
  }
  node->Expanded = true;
  if (node->Children.size() <= 3)
    for (auto& child : node->Children) {
      if (child->HasPlaceholder()) {
        child->Expanded = true;
        Expand(child.get());
      } else {
        child->Expanded = true;
      }
    }
}

std::string TDimAttrsModel::Result(bool scriptForm) const {
  const TAttrNode* node = Chosen;
  if (!node || !node->Rec.IsItem) return {};
  if (node->Rec.Link == -1) return "<" + node->Rec.Name + ">";
  std::string text = CleanCaption(node->Rec.Caption);
  for (const TAttrNode* parent = node->Parent; parent; parent = parent->Parent) {
    if (!scriptForm && parent->Level() <= 1 && IsBandDataSet(parent->Rec.Name)) break;
    if (parent->Rec.IsItem) text = CleanCaption(parent->Rec.Caption) + "." + text;
  }
  if (!scriptForm && !text.empty()) text = "[" + text + "]";
  return text;
}

TfmPDDimAttrs::TfmPDDimAttrs(QWidget* parent) : TToolForm(parent) {
  setObjectName(QStringLiteral("TfmPDDimAttrs"));
  setWindowTitle(QString::fromStdString(Translate("Attributes")));
  tvAttrs_ = new QTreeWidget(this);
  tvAttrs_->setObjectName(QStringLiteral("tvAttrs"));
  tvAttrs_->setHeaderHidden(true);
  chkAllDataSets_ = new QCheckBox(QString::fromStdString(Translate("All datasets")), this);
  btnOK_ = new QPushButton(QString::fromStdString(Translate("OK")), this);
  auto* cancel = new QPushButton(QString::fromStdString(Translate("Cancel")), this);
  connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(chkAllDataSets_);
  buttons->addStretch();
  buttons->addWidget(btnOK_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tvAttrs_, 1);
  layout->addLayout(buttons);
  resize(320, 420);
  auto nodeOf = [](QTreeWidgetItem* item) {
    return item ? static_cast<TAttrNode*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
  };
  connect(tvAttrs_, &QTreeWidget::itemExpanded, this, [this, nodeOf](QTreeWidgetItem* item) {
    TAttrNode* node = nodeOf(item);
    if (!model_ || !node || !node->HasPlaceholder()) return;
    model_->Expand(node);
    for (QTreeWidgetItem* child : item->takeChildren()) delete child;
    Fill(item, node->Children);
  });
  connect(tvAttrs_, &QTreeWidget::currentItemChanged, this, [this, nodeOf](QTreeWidgetItem* item) {
    if (!model_) return;
    TAttrNode* node = nodeOf(item);
    model_->Chosen = model_->CanChoose(node) ? node : nullptr;
    btnOK_->setEnabled(model_->Chosen != nullptr);
  });
  connect(tvAttrs_, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (model_ && model_->Chosen) accept();
  });
  connect(chkAllDataSets_, &QCheckBox::clicked, this, [this](bool checked) {
    if (!model_) return;
    model_->AllDataSets = checked;
    model_->BuildTree();
    Bind(model_);
  });
}

void TfmPDDimAttrs::Fill(QTreeWidgetItem* parent, const std::vector<std::unique_ptr<TAttrNode>>& nodes) {
  for (const auto& node : nodes) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvAttrs_);
    item->setText(0, QString::fromStdString(node->Rec.Caption));
    item->setToolTip(0, QString::fromStdString(node->Rec.Help));
    item->setForeground(0, ColourOf(node->Rec.Colour));
    if (node->Rec.Colour == kClrBlue) {
      QFont font = item->font(0);
      font.setBold(true);
      item->setFont(0, font);
    }
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(node.get())));
    Fill(item, node->Children);
    if (node->Expanded) item->setExpanded(true);
  }
}

void TfmPDDimAttrs::Bind(TDimAttrsModel* model) {
  model_ = nullptr;
  tvAttrs_->clear();
  chkAllDataSets_->setChecked(model->AllDataSets);
  model_ = model;
  Fill(nullptr, model->Roots());
  btnOK_->setEnabled(model->Chosen != nullptr);
}

bool ShowDimAttrs(TDimAttrsModel& model) { return ShowToolForm<TfmPDDimAttrs>(model); }

std::string TfmPDDimAttrs::PickAttribute(TUserDialogs& dialogs, TPDReport* report, TPDBand* band, bool scriptForm) {
  TDimAttrsModel model(report, band, &ReferenceAttributes);
  model.BuildTree();
  if (!dialogs.RunModal(&ShowDimAttrs, model)) return {};
  return model.Result(scriptForm);
}

}  // namespace vq
