// The item dialogs of a print layout's collections, each handed to the
// collection editor: a report parameter (a link field, its classifier and a
// chosen reference item), a union table (a name and two datasets) and a
// band's calculated field (a name, a caption and a checked field path).
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "designers/printlayout/pdtoolwindow.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vq {

class TPDBand;
class TPDDataSet;
class TPDFieldDef;
class TPDReport;
class TPDReportParam;
class TPDUnionItem;
class TReferentItem;
class TUserDialogs;

// An entry of a drop-down list and what it holds.
struct TParamChoice {
  std::string Caption;
  int32_t Value = 0;
};

// Where the parameter dialog finds its classifiers and their items.
class TRepParamSource {
 public:
  virtual ~TRepParamSource() = default;
  // Every described collection: the class info's translated name and number.
  virtual std::vector<TParamChoice> Classifiers() = 0;
  // The offered items of a collection: display name and ident.
  virtual std::vector<TParamChoice> Values(int32_t refNo) = 0;
  // The ident of an item picked in the reference editor's chooser, which
  // asks through dialogs; 0 when cancelled.
  virtual int32_t PickValue(int32_t refNo, TUserDialogs& dialogs) = 0;
};
// The program's: class infos (collection 96) and the reference collections.
TRepParamSource& ReferenceParamSource();
// Deleted items, the built-in roles and their employees, and classifier
// groups that are categories or not used in reports are never offered.
bool IsOfferedParamValue(TReferentItem& item);

class TRepParamModel {
 public:
  TRepParamModel(TPDReport& report, TPDReportParam& param, TRepParamSource& source, TUserDialogs& dialogs);
  std::vector<TParamChoice> Classifiers;
  // The link fields of the data source, each name once.
  std::vector<std::string> Fields;
  std::vector<TParamChoice> Values;
  int Field = -1, Classifier = -1, Value = -1;
  bool FieldLocked() const;
  // A new field selects its classifier and refills the values.
  void SelectField(int index);
  void SelectClassifier(int index);
  bool CanOk() const { return Field >= 0 && Classifier >= 0; }
  // The chooser's item (asking through the model's dialogs) selects its entry.
  void PickValue();
  void Store();

 private:
  const TPDFieldDef* FieldDef(int index) const;
  TPDReport* report_;
  TPDReportParam* param_;
  TRepParamSource* source_;
  TUserDialogs* dialogs_;
  std::vector<const TPDFieldDef*> fieldDefs_;
};

class TfrmRepParamItem : public TToolForm {
  Q_OBJECT

 public:
  explicit TfrmRepParamItem(QWidget* parent = nullptr);
  void Bind(TRepParamModel* model);
  // owner: the report or a page of it.
  static bool EditItem(TObject* owner, TCollectionItem* item, TUserDialogs& dialogs);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Refresh();
  TRepParamModel* model_ = nullptr;
  QComboBox *cbxFieldName_, *cbxClassifier_, *cbxValue_;
  QPushButton *btnChooseValue_, *btnOk_;
  bool filling_ = false;
};
bool ShowRepParamItem(TRepParamModel& model);

class TUnionItemModel {
 public:
  // dialogs tell why a name is refused.
  TUnionItemModel(TPDReport& report, TPDUnionItem& item, TUserDialogs& dialogs);
  std::string Name;
  // The display names of the datasets, the union's own left out.
  std::vector<std::string> Tables;
  int Table1 = -1, Table2 = -1;
  bool CanOk() const { return !Name.empty() && Table1 >= 0 && Table2 >= 0; }
  bool CloseQuery();
  void Store();

 private:
  TUserDialogs& dialogs_;
  TPDUnionItem* item_;
  std::vector<TPDDataSet*> dataSets_;
};

class TfrmUnionItem : public TToolForm {
  Q_OBJECT

 public:
  explicit TfrmUnionItem(QWidget* parent = nullptr);
  void Bind(TUnionItemModel* model);
  // owner: the report or a layout object of it; false for any other.
  static bool EditItem(TObject* owner, TCollectionItem* item, TUserDialogs& dialogs);
  void done(int result) override;

 private:
  TUnionItemModel* model_ = nullptr;
  QLineEdit* edtName_;
  QComboBox *cbxTable1_, *cbxTable2_;
  QPushButton* btnOk_;
};
bool ShowUnionItem(TUnionItemModel& model);

class TFieldDefModel {
 public:
  // dialogs tell why an expression or a name is refused.
  TFieldDefModel(TPDBand& band, TPDFieldDef& field, TUserDialogs& dialogs);
  std::string FieldName, Caption, Expression;
  bool CanOk() const { return !FieldName.empty() && !Expression.empty(); }
  // The picker's answer without its brackets; cancelling empties it.
  void TakeAttribute(const std::string& picked);
  // The expression as a field path of the data source and the name as an
  // identifier; on success the value type code of the path is known.
  bool CloseQuery();
  int32_t TypeCode() const { return typeCode_; }
  TPDBand& Band() const { return *band_; }
  TUserDialogs& Dialogs() const { return dialogs_; }
  void Store();

 private:
  TUserDialogs& dialogs_;
  TPDBand* band_;
  TPDFieldDef* field_;
  int32_t typeCode_ = 0;
};

class TfrmFieldDef : public TToolForm {
  Q_OBJECT

 public:
  explicit TfrmFieldDef(QWidget* parent = nullptr);
  void Bind(TFieldDefModel* model);
  // owner: the band.
  static bool EditItem(TObject* owner, TCollectionItem* item, TUserDialogs& dialogs);
  void done(int result) override;

 private:
  TFieldDefModel* model_ = nullptr;
  QLineEdit *edtExpression_, *edtFieldName_, *edtCaption_;
  QPushButton* btnOk_;
};
bool ShowFieldDef(TFieldDefModel& model);

}  // namespace vq
