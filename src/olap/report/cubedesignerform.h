// The window of the pivot report's designer: the File menu with the report's
// filters, the buttons that move the table header, and the page view where
// objects are selected, moved and their texts edited; and the designer of a
// report printed from the reporting database over the same page view. GUI
// thread.
#pragma once

#include <memory>

class QDialog;
class QWidget;

namespace vq {

class TCubeDesignerModel;
class Tfr4RepBuilder;
class TfrRepBuilder;
class TUserDialogs;

// The designer's window on the model; it asks through dialogs.
std::unique_ptr<QDialog> MakeCubeDesignerView(TCubeDesignerModel& model, TUserDialogs& dialogs,
                                              QWidget* parent = nullptr);
// Runs the designer modally on the builder's document, asking through
// dialogs (the report's); false when the document was left modified (not saved).
bool RunCubeDesigner(TfrRepBuilder& builder, TUserDialogs& dialogs);
// Runs the page view modally on the SQL builder's document (its report
// page), asking through dialogs; the builder's Design saves the report afterwards.
bool RunSqlReportDesigner(Tfr4RepBuilder& builder, TUserDialogs& dialogs);

}  // namespace vq
