#include "ui/vqform.h"

namespace vq {

TvqUnicodeForm::TvqUnicodeForm(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

std::string TvqUnicodeForm::Caption() const { return windowTitle().toStdString(); }

void TvqUnicodeForm::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

}  // namespace vq
