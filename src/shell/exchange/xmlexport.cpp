#include "shell/exchange/xmlexport.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <pugixml.hpp>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "kernel/programcontext.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "refs/streams/xmlform.h"
#include "refs/streams/xmlwriter.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "ui/dialogs.h"

namespace vq {

namespace {

TReferentItem* ItemOf(TReferentCollection* c, const pugi::xml_node& element) {
  const pugi::xml_attribute ident = element.attribute("Ident");
  return ident ? c->Find(ident.as_int()) : nullptr;
}

void WriteCollection(TReferentCollection* c, pugi::xml_node& root, bool exportBlobs) {
  pugi::xml_node element = root.append_child(XmlSafeName(c->GetNameText()).c_str());
  const std::string mask = c->GetXMLMask().empty() ? std::string("*") : c->GetXMLMask();
  TXMLWriter writer(mask);
  {
    c->EnterCollectionExclusive(true, "TRefXMLWriter.SortColItemByIndex", -2, false);
    ScopeExit leave([c] { c->LeaveCollectionExclusive(); });
    writer.WriteObjectToXML(c, element);
  }
  pugi::xml_node items = element.child("Items");
  std::size_t written = 0;
  for (pugi::xml_node item = items.child("Item"); item; item = item.next_sibling("Item")) {
    ++written;
    TReferentItem* source = ItemOf(c, item);
    if (source == nullptr) continue;
    // Secrets never leave the station in an export.
    for (const TPropInfo* prop : source->ClassType()->Properties()) {
      if (!source->IsProtected(prop->Name)) continue;
      item.remove_attribute(prop->Name.c_str());
      while (pugi::xml_node child = item.child(prop->Name.c_str())) item.remove_child(child);
    }
    if (!exportBlobs || c->GetBlobFieldCount() == 0) continue;
    for (int i = 0; i < c->GetBlobFields()->Count(); ++i) {
      const std::string name = c->GetBlobFields()->Get(i);
      pugi::xml_node blob = item.append_child(XmlSafeName(name).c_str());
      blob.append_attribute("BinaryCoding") = "Base64Text";
      std::string value;
      if (source->GetServBLOB(nullptr, name, value) && !value.empty()) blob.text().set(Base64Lines(value).c_str());
    }
  }
  if (written != static_cast<std::size_t>(c->GetCount())) AssertFailed("Assertion failure", "XMLExport", 81);
  if (auto* classifier = dynamic_cast<TClassifier*>(c)) {
    TLeafCollections& leaves = classifier->GetLeafCollections();
    if (leaves.Count() > 0) {
      pugi::xml_node list = element.append_child("LeafCollections");
      for (int32_t i = 0; i < leaves.Count(); ++i)
        list.append_child("ListItem").append_attribute("Name") = leaves.GetCollection(i)->GetNameText().c_str();
    }
  }
}

}  // namespace

tErrorDescr eNothingMarkedForXML{.Code = 5192,
                                 .Raise = 1,
                                 .NoLastError = 1,
                                 .Format = "No reference is marked for export to XML: nothing was written"};

int BuildReferencesXML(pugi::xml_document& doc, bool exportBlobs) {
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = doc.append_child("VQ7References");
  TAllReferences* all = AllReferences();
  int written = 0;
  for (int i = 0; all != nullptr && i < all->Count(); ++i) {
    TReferentCollection* c = all->GetCollection(i);
    if (c == nullptr || !c->GetXMLExport()) continue;
    WriteCollection(c, root, exportBlobs);
    ++written;
  }
  return written;
}

void ExportReferencesToXML(const std::string& file, bool exportBlobs) {
  pugi::xml_document doc;
  if (BuildReferencesXML(doc, exportBlobs) == 0) ProcessErrorDescrNoArgs(eNothingMarkedForXML);
  if (!doc.save_file(file.c_str(), "  ", pugi::format_default, pugi::encoding_utf8))
    throw EFCreateError("Cannot write " + file);
}

TfmXMLExport::TfmXMLExport(QWidget* parent) : QDialog(parent) {
  setObjectName("TfmXMLExport");
  setWindowTitle(TranslateToWide("XML Export Settings"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto* fileRow = new QHBoxLayout;
  file_ = new QLineEdit(this);
  auto* browse = new QPushButton("...", this);
  browse->setObjectName("browse");
  connect(browse, &QPushButton::clicked, this, [this] {
    TFileChoice choice;
    choice.Save = true;
    choice.Caption = windowTitle().toStdString();
    choice.Filter = Translate("XML file") + "|*.XML";
    const std::string chosen = ProgramDialogs().ChooseFile(choice);
    if (!chosen.empty()) SetFileName(chosen);
  });
  fileRow->addWidget(file_);
  fileRow->addWidget(browse);
  form->addRow(TranslateToWide("XML File Name"), fileRow);
  blobs_ = new QCheckBox(this);
  form->addRow(TranslateToWide("Export Blobs"), blobs_);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(TranslateToWide("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(TranslateToWide("Cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &TfmXMLExport::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(420, 120);
}

void TfmXMLExport::SetFileName(const std::string& file) { file_->setText(QString::fromStdString(file)); }
std::string TfmXMLExport::FileName() const { return file_->text().toStdString(); }
void TfmXMLExport::SetExportBlobs(bool on) { blobs_->setChecked(on); }
bool TfmXMLExport::ExportBlobs() const { return blobs_->isChecked(); }

void TfmXMLExport::accept() {
  if (FileName().empty()) return;
  try {
    ExportReferencesToXML(FileName(), ExportBlobs());
  } catch (const Exception&) {
    // The dialog stays open: the user may mark collections or give another file.
    ShowErrorMessage(this, std::current_exception(), "", false);
    return;
  }
  QDialog::accept();
}

bool RunXMLExport(QWidget* owner) {
  TfmXMLExport dialog(owner);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace vq
