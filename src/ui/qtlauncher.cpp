#include "ui/qtlauncher.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vq {

bool TQtProgramLauncher::StartDetached(const std::string& program, const std::vector<std::string>& args) {
  QStringList list;
  for (const std::string& a : args) list << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(program), list);
}

}  // namespace vq
