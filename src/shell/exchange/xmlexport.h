// "Export To XML" of the reference-book menu: every collection marked for
// XML export written into one file under the root VQ7References, with the
// leaf collections of a classifier named and, when asked, the items' blobs
// as Base64 text in lines of 80 characters; and the dialog TfmXMLExport that
// asks for the file and the blobs. GUI thread only.
#pragma once

#include <string>

#include <QDialog>

namespace pugi {
class xml_document;
}
class QLineEdit;
class QCheckBox;

namespace vq {

// Fills doc (declaration and root) from the registered collections whose
// XMLExport is on, in registry order. Properties an item keeps protected are
// left out. An item list shorter or longer than its collection fails the
// assertion of the export. Answers the number of collections written.
int BuildReferencesXML(pugi::xml_document& doc, bool exportBlobs);
// BuildReferencesXML saved to file (UTF-8); raises EFCreateError when it can not
// be written, and 5192 without writing anything when no collection is marked.
void ExportReferencesToXML(const std::string& file, bool exportBlobs);

class TfmXMLExport : public QDialog {
  Q_OBJECT
 public:
  // Its browse button asks the program's dialogs for a file to save ("XML file|*.XML").
  explicit TfmXMLExport(QWidget* parent = nullptr);
  void SetFileName(const std::string& file);
  std::string FileName() const;
  void SetExportBlobs(bool on);
  bool ExportBlobs() const;
  // Writes the file and closes with OK; without a file name nothing happens, and
  // a refused export is shown with the dialog left open.
  void accept() override;

 private:
  QLineEdit* file_ = nullptr;
  QCheckBox* blobs_ = nullptr;
};

// The menu command: the dialog, modal; true when closed with OK.
bool RunXMLExport(QWidget* owner);

}  // namespace vq
