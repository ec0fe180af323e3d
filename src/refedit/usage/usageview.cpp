// "Open usage" on the editor window's view: shown and enabled while the
// editor declares a usage form for its items.
#include <QAction>
#include <QIcon>
#include <QPixmap>

#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"
#include "ui/dialogs.h"

namespace vq {
namespace {
constexpr int kUsageImageIndex = 24;
}  // namespace

void TfmRefEditView::BuildUsageAction() {
  auto* action = new QAction(TranslateToWide("Open usage"), this);
  action->setObjectName("aUsage");
  if (const QImage image = ToolImageHook(kUsageImageIndex); !image.isNull())
    action->setIcon(QIcon(QPixmap::fromImage(image)));
  connect(action, &QAction::triggered, this, [this] { controller_.ExecuteUsage(); });
  addAction(action);
}

void TfmRefEditView::UpdateUsageAction() {
  QAction* action = CommandAction("aUsage");
  const bool declared = controller_.UsageVisible();
  action->setToolTip(QString::fromStdString(controller_.UsageHint()));
  action->setVisible(declared);
  action->setEnabled(declared);
}

}  // namespace vq
