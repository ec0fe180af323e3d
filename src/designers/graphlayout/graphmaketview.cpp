#include "designers/graphlayout/graphmaketview.h"

#include <Qsci/qsciscintilla.h>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/text/localize.h"
#include "designers/graphlayout/graphmaketed.h"
#include "kernel/programcontext.h"
#include "kernel/taskkernel.h"
#include "print/graph/graphreport.h"
#include "ui/qtext.h"

namespace vq {

namespace {}  // namespace

TfmGraphMaket::TfmGraphMaket(TdmGraphMaket& module, QWidget* parent) : QDialog(parent), module_(module) {
  setObjectName("dmGraphMaket");
  resize(900, 600);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  attr_ = new QToolButton(bar);
  attr_->setObjectName("btnAttr");
  attr_->setText("ATTR");
  attr_->setToolTip(Tr("Insert an attribute into the memo at the cursor"));
  bar->addWidget(attr_);
  preview_ = new QToolButton(bar);
  preview_->setObjectName("btnPreview");
  preview_->setText(Tr("Preview"));
  bar->addWidget(preview_);
  layout->addWidget(bar);

  auto* split = new QSplitter(this);
  tree_ = new QTreeWidget(split);
  tree_->setObjectName("tvData");
  tree_->setHeaderLabel(Tr("Data"));
  for (const TGraphMaketDataNode& node : module_.DataTree()) {
    auto* item = new QTreeWidgetItem(tree_, {QString::fromStdString(node.Caption)});
    for (const std::string& field : node.Fields) new QTreeWidgetItem(item, {QString::fromStdString(field)});
  }
  tree_->expandAll();
  editor_ = new QsciScintilla(split);
  editor_->setObjectName("edText");
  editor_->setUtf8(true);
  editor_->setMarginLineNumbers(0, true);
  editor_->setMarginWidth(0, "0000");
  editor_->setFont(QFont("DejaVu Sans Mono", 10));
  editor_->setText(QString::fromStdString(module_.Text()));
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 3);
  split->setSizes({220, 680});
  layout->addWidget(split, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &TfmGraphMaket::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TfmGraphMaket::reject);
  connect(attr_, &QToolButton::clicked, this, [this] { InsertAttribute(); });
  connect(preview_, &QToolButton::clicked, this, [this] { ShowPreview(); });
  connect(editor_, &QsciScintilla::textChanged, this, [this] { module_.SetText(editor_->text().toStdString()); });
}

int TfmGraphMaket::CaretLine() const {
  int line = 0, index = 0;
  editor_->getCursorPosition(&line, &index);
  return line;
}

void TfmGraphMaket::SetCaretLine(int line) { editor_->setCursorPosition(line, 0); }

void TfmGraphMaket::ReloadText() {
  const int line = CaretLine();
  const QSignalBlocker block(editor_);
  editor_->setText(QString::fromStdString(module_.Text()));
  editor_->setCursorPosition(line, 0);
}

void TfmGraphMaket::InsertAttribute() {
  try {
    if (module_.PickAttribute(CaretLine())) ReloadText();
  } catch (const TTaskTerminate&) {
    throw;
  } catch (const Exception& e) {
    module_.Dialogs().ShowMessage(TMessageKind::Error, e.Message());
  }
}

void TfmGraphMaket::ShowPreview() {
  try {
    const std::unique_ptr<TGraphReport> report = module_.Preview();
    module_.Dialogs().RunModal(&ShowGraphMaketPreview, static_cast<const TGraphReport*>(report.get()));
  } catch (const TTaskTerminate&) {
    throw;
  } catch (const Exception& e) {
    module_.Dialogs().ShowMessage(TMessageKind::Error, e.Message());
  }
}

void TfmGraphMaket::accept() {
  try {
    module_.SystemText();
  } catch (const TTaskTerminate&) {
    throw;
  } catch (const Exception& e) {
    module_.Dialogs().ShowMessage(TMessageKind::Error, e.Message());
    return;
  }
  QDialog::accept();
}

}  // namespace vq
