#include "olap/editors/reportfieldedits.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/text/localize.h"
#include "domain/meta/enumcaptions.h"
#include "domain/meta/reftables.h"
#include "domain/olap/olapitems.h"
#include "domain/staff/access.h"
#include "inspector/base/propreg.h"
#include "kernel/programcontext.h"
#include "olap/cube/cubefieldsstruct.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

// The privilege to edit cube definitions.
constexpr int32_t kEditCubesPrivilege = 104;

// The last step of a link path: (collection, number); false for an empty
// path or one that is not made of whole steps.
bool LastStep(const std::string& path, int32_t& table, int32_t& number) {
  if (path.empty() || path.size() % 3 != 0) return false;
  const auto* step = reinterpret_cast<const unsigned char*>(path.data() + path.size() - 3);
  table = int32_t(step[0]) + 256 * int32_t(step[1]);
  number = step[2];
  return true;
}

TRefLink* RefLinkOf(int32_t table, int32_t number) {
  TReferentCollection* links = GetCollectionByRefNo(kRefLinksRefNo, true, false);
  return links ? ObjectAs<TRefLink>(links->FindItem(MakeRefLinkIdent(table, number))) : nullptr;
}

}  // namespace

// --- the check list

void TDictFilterModel::Fill(const std::vector<std::pair<std::string, int32_t>>& values,
                            const std::vector<std::string>& current) {
  Nodes.clear();
  for (const auto& [caption, value] : values) {
    const bool checked = std::find(current.begin(), current.end(), caption) != current.end();
    Nodes.push_back({caption, value, checked ? kChecked : kUnchecked});
  }
}

std::vector<int32_t> TDictFilterModel::CheckedValues() const {
  std::vector<int32_t> values;
  for (const TNode& node : Nodes)
    if (node.ImageIndex == kChecked) values.push_back(node.Value);
  return values;
}

bool ShowDictFilter(TDictFilterModel& model) {
  QDialog dialog;
  dialog.setWindowTitle(QString::fromStdString(Translate("Filter")));
  auto* list = new QListWidget(&dialog);
  for (const auto& node : model.Nodes) {
    auto* item = new QListWidgetItem(QString::fromStdString(node.Caption), list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(node.ImageIndex == TDictFilterModel::kChecked ? Qt::Checked : Qt::Unchecked);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(list);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  for (int i = 0; i < list->count(); ++i)
    model.Nodes[size_t(i)].ImageIndex =
        list->item(i)->checkState() == Qt::Checked ? TDictFilterModel::kChecked : TDictFilterModel::kUnchecked;
  return true;
}

bool EditCubeFields(Tvq7OlapCube* cube, TUserDialogs& dialogs) {
  if (cube == nullptr) return false;
  CheckPrivilege(kEditCubesPrivilege);
  return dialogs.RunModal(&ShowCubeFields, cube, dialogs);
}

// --- TCubeFieldsEdit

bool TCubeFieldsEdit::AllEqual() {
  if (PropCount <= 1) return true;
  auto hasFields = [this](int i) {
    auto* cube = ObjectAs<Tvq7OlapCube>(GetComponent(i));
    return cube && cube->GetFields()->GetCount() > 0;
  };
  for (int i = 1; i < PropCount; ++i)
    if (hasFields(i) != hasFields(0)) return false;
  return true;
}

void TCubeFieldsEdit::Edit(bool) {
  auto* cube = PropCount > 0 ? ObjectAs<Tvq7OlapCube>(GetComponent(0)) : nullptr;
  const bool changed = EditCubeFields(cube, Dialogs());
  // The reports over the cube read its structure: kept as its fields now are
  // (a structure file loaded and then cancelled changed them too).
  if (cube != nullptr) StoreCubeFieldsStructure(*cube);
  if (!changed) RaisePropertyUnchanged();
}

bool TCubeFieldsEdit::GetAttribute(int attribute) { return attribute == paDialog || attribute == paRevertable; }

TTypeKind TCubeFieldsEdit::GetPropKind() { return tkString; }

void TCubeFieldsEdit::GetValueText(std::string& text) {
  auto* cube = PropCount > 0 ? ObjectAs<Tvq7OlapCube>(GetComponent(0)) : nullptr;
  text = Translate(cube == nullptr || cube->GetFields()->GetCount() == 0 ? "[Empty]" : "[Fields]");
}

// --- TDictItemsEdit

Tvq7OlapCubeField* TDictItemsEdit::CubeField() const {
  return PropCount > 0 ? ObjectAs<Tvq7OlapCubeField>(GetComponent(0)) : nullptr;
}

void TDictItemsEdit::Edit(bool) {
  Tvq7OlapCubeField* field = CubeField();
  if (field == nullptr) RaisePropertyUnchanged();
  std::vector<std::pair<std::string, int32_t>> values;
  FillDictValues(values);
  std::vector<std::string> current;
  for (int32_t i = 0; i < field->ValueListCount(); ++i) {
    std::string caption;
    GetValueCaption(field->ValueListItem(i), caption);
    current.push_back(caption);
  }
  TDictFilterModel model;
  model.Fill(values, current);
  if (!Dialogs().RunModal(&ShowDictFilter, model)) RaisePropertyUnchanged();
  const std::vector<int32_t> checked = model.CheckedValues();
  field->SetValueListCount(int32_t(checked.size()));
  for (size_t i = 0; i < checked.size(); ++i) field->SetValueListItem(int32_t(i), checked[i]);
}

bool TDictItemsEdit::GetAttribute(int attribute) { return attribute == paDialog || attribute == paReadOnly; }

void TDictItemsEdit::GetValueText(std::string& text) {
  text.clear();
  Tvq7OlapCubeField* field = CubeField();
  if (field == nullptr) return;
  for (int32_t i = 0; i < field->ValueListCount(); ++i) {
    std::string caption;
    GetValueCaption(field->ValueListItem(i), caption);
    if (i > 0) text += ",";
    text += caption;
  }
}

// --- TIdentListEdit

TReferentCollection* TIdentListEdit::Collection() const {
  Tvq7OlapCubeField* field = CubeField();
  int32_t table = 0, number = 0;
  if (field == nullptr || !LastStep(field->FLinkPath, table, number) || number == 255) return nullptr;
  TRefLink* step = RefLinkOf(table, number);
  auto* links = ObjectAs<TRefLinks>(CollectionByRefNo(kRefLinksRefNo));
  if (step == nullptr || links == nullptr) return nullptr;
  TRefLink* link = links->FindLink(step->FLinkTable, field->GetSysFieldName().Value());
  return link ? GetCollectionByRefNo(link->FLinkTable, true, true) : nullptr;
}

void TIdentListEdit::GetValueCaption(int32_t value, std::string& caption) {
  TReferentCollection* collection = Collection();
  caption = collection ? GetItemDisplayName(collection, value) : std::string();
}

void TIdentListEdit::FillDictValues(std::vector<std::pair<std::string, int32_t>>& list) {
  TReferentCollection* collection = Collection();
  if (collection == nullptr) return;
  for (int32_t i = 0; i < collection->GetCount(); ++i) {
    auto* item = static_cast<TReferentItem*>(collection->GetItem(i));
    list.emplace_back(item->GetName(), item->GetIdent());
  }
}

// --- TEnumsListEdit

const TTypeInfo* TEnumsListEdit::EnumType() const {
  Tvq7OlapCubeField* field = CubeField();
  int32_t table = 0, number = 0;
  if (field == nullptr || !LastStep(field->FLinkPath, table, number)) return nullptr;
  if (number != 255) {
    TRefLink* link = RefLinkOf(table, number);
    if (link == nullptr) return nullptr;
    table = link->FLinkTable;
  }
  TReferentCollection* tables = GetCollectionByRefNo(kCheckTablesRefNo, true, false);
  auto* checkTable = tables ? ObjectAs<TCheckTable>(tables->FindItem(table)) : nullptr;
  if (checkTable == nullptr) return nullptr;
  TCheckTableFields* columns = checkTable->GetFields();
  for (int32_t i = 0; i < columns->GetCount(); ++i) {
    auto* column = static_cast<TCheckTableField*>(columns->GetItem(i));
    if (!SameText(column->FFieldName.Value(), field->GetFieldName())) continue;
    return column->FSubType == sftEnum ? FindEnumTypeInfo(column->FTypeName) : nullptr;
  }
  return nullptr;
}

void TEnumsListEdit::GetValueCaption(int32_t value, std::string& caption) {
  if (const TTypeInfo* type = EnumType()) caption = GetEnumCaption(type, value);
}

void TEnumsListEdit::FillDictValues(std::vector<std::pair<std::string, int32_t>>& list) {
  const TTypeInfo* type = EnumType();
  if (type == nullptr) return;
  for (int64_t v = type->MinValue; v <= type->MaxValue; ++v) list.emplace_back(GetEnumCaption(type, v), int32_t(v));
}

void RegisterCubeFieldEditors() {
  // The fields editor's caption names the cube; a form translation must not replace it.
  AddNotTranslatedProperty("TfmCubeFields", "Caption");
  TClass cube = Tvq7OlapCube::StaticClass();
  RegisterPropertyEditor(cube->FindProperty("Fields")->PropType, cube, "Fields", TCubeFieldsEdit::StaticEditorClass());
  TClass field = Tvq7OlapCubeField::StaticClass();
  RegisterPropertyEditor(field->FindProperty("FltValueList")->PropType, field, "FltValueList",
                         TIdentListEdit::StaticEditorClass());
  RegisterPropertyEditor(field->FindProperty("FltEnumsList")->PropType, field, "FltEnumsList",
                         TEnumsListEdit::StaticEditorClass());
}

}  // namespace vq
