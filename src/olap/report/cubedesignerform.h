// The window of the pivot report's designer: the File menu with the report's
// filters, the buttons that move the table header, and the page view where
// objects are selected, moved and their texts edited. GUI thread.
#pragma once

#include <memory>

class QDialog;
class QWidget;

namespace vq {

class TCubeDesignerModel;
class TfrRepBuilder;

std::unique_ptr<QDialog> MakeCubeDesignerView(TCubeDesignerModel& model, QWidget* parent = nullptr);
// Runs the designer modally on the builder's document; false when the
// document was left modified (not saved).
bool RunCubeDesigner(TfrRepBuilder& builder);

}  // namespace vq
