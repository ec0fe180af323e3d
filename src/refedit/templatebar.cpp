#include "refedit/templatebar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QWidget>

#include "core/localize.h"
#include "refedit/templates.h"

namespace vq {

namespace {

QComboBox* TemplateCombo(QWidget* bar) { return bar ? bar->findChild<QComboBox*>("cbEditTemplate") : nullptr; }

}  // namespace

QWidget* CreateTemplateBar(const TEditTemplates& templates, std::function<void(int value)> onChoose, QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setObjectName("pnlTemplate");
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(4, 2, 4, 2);
  auto* label = new QLabel(QString::fromStdString(Translate("Template:")), bar);
  auto* combo = new QComboBox(bar);
  combo->setObjectName("cbEditTemplate");
  combo->setMinimumContentsLength(20);
  label->setBuddy(combo);
  layout->addWidget(label);
  layout->addWidget(combo);
  layout->addStretch(1);
  FillTemplateBar(bar, templates);
  QObject::connect(combo, &QComboBox::currentIndexChanged, bar, [combo, onChoose = std::move(onChoose)](int index) {
    if (index >= 0 && onChoose) onChoose(combo->itemData(index).toInt());
  });
  return bar;
}

void FillTemplateBar(QWidget* bar, const TEditTemplates& templates) {
  QComboBox* combo = TemplateCombo(bar);
  if (!combo) return;
  const QSignalBlocker quiet(combo);
  combo->clear();
  for (const TEditTemplate& t : templates.Entries()) combo->addItem(QString::fromStdString(t.Name), t.Value);
  combo->setCurrentIndex(combo->findData(templates.Current()));
}

}  // namespace vq
