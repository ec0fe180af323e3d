#include "olap/editors/cubesform.h"

#include <algorithm>

#include "core/text/dictcharsets.h"
#include "core/text/localize.h"
#include "domain/olap/olapitems.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propedit.h"
#include "olap/cube/cubefieldsstruct.h"
#include "refedit/tree/classtree.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eReportsDisabled{
    .Code = 4139, .Raise = 1, .NoLastError = 1, .Format = "Reports were disabled on Server Side"};

namespace {

bool IsCubeOrReport(TReferentItem* item) {
  return ObjectAs<Tvq7OlapCube>(item) != nullptr || ObjectAs<Tvq7OlapReport>(item) != nullptr;
}

}  // namespace

void TfmCubes::InitForm() {
  TReferentCollection* reports = GetCollectionByRefNo(kOlapReportsRefNo, true, false);
  noReports_ = reports == nullptr || reports->GetCount() == 0;
  SetClassifier(GetCollectionByRefNo(kOlapCubeSchemesRefNo, true, true));
  // Schemes and their cubes make the tree; a cube's reports are its items.
  if (TvqClassTree* tree = Tree()) tree->Rule().TreeDepth = kFullTreeDepth;
  TfmRefEdit::InitForm();
  SetShowRootNode(false);
}

void TfmCubes::TRules::PrepareShow() {
  IRefEditTabPolicy::PrepareShow();
  TvqClassTree* tree = form_.Tree();
  if (tree == nullptr || form_.ChooserClass() != Tvq7OlapCube::StaticClass()) return;
  tree->Rule().TreeDepth = kCubeChoiceTreeDepth;
  tree->drawTreeItems();
}

void TfmCubes::GetCaptionInfo(std::string& caption, int& imageIndex) {
  caption = "OLAP Reports Configuration";
  imageIndex = 44;
}

bool TfmCubes::TRules::TabAppliesToItem(const TvqTab& tab, TReferentItem* group) {
  if (!IRefEditTabPolicy::TabAppliesToItem(tab, group)) return false;
  auto* cube = ObjectAs<Tvq7OlapCube>(group);
  const bool reportsTab = tab.Collection && tab.Collection->GetItemClass() &&
                          tab.Collection->GetItemClass()->InheritsFrom(Tvq7OlapReport::StaticClass());
  if (cube == nullptr || !reportsTab) return true;
  return cube->FCubePurpose == caReportData || cube->FCubePurpose == caReferencesData;
}

bool TfmCubes::TRules::PropertyNeedsSavedItem(TvqPropertyEditor* editor, TReferentCollection* collection) {
  return IRefEditInspectPolicy::PropertyNeedsSavedItem(editor, collection) ||
         (editor && SameText(editor->Name(), "Fields"));
}

TReferentItem* TfmCubes::CreateNewItem(TReferentCollection* collection, TClass cls, TReferentItem* owner,
                                       TReferentItem* source, int32_t key) {
  const TClass made = cls ? cls : collection ? collection->GetItemClass() : nullptr;
  if (noReports_ && made && made->InheritsFrom(Tvq7OlapReport::StaticClass())) ProcessErrorDescr(eReportsDisabled, {});
  return TfmRefEdit::CreateNewItem(collection, cls, owner, source, key);
}

void StartReferencesCube(Tvq7OlapCube* cube) {
  cube->SetCubePurpose(caReferencesData);
  Tvq7OlapCubeFields* fields = cube->GetFields();
  auto* quantity = static_cast<Tvq7OlapCubeField*>(fields->CreateItem(fields->NextIdent()));
  quantity->SetAxis(daFact);
  quantity->SetFieldName("Quantity");
  quantity->SetSysFieldName(String40("Quantity"));
  quantity->SetUserName(String255(TranslateByDataLanguageDictionary("Quantity", false)));
  quantity->FAltUserName = String255(TranslateByDataLanguageDictionary("Quantity", true));
  quantity->SetCalculationType(fcmDefValued);
  quantity->FDefValue = 1;
}

void TfmCubes::LinkNewItem(TReferentItem* owner, TReferentItem* item) {
  TfmRefEdit::LinkNewItem(owner, item);
  auto* scheme = ObjectAs<Tvq7OlapCubeScheme>(owner);
  auto* cube = ObjectAs<Tvq7OlapCube>(item);
  if (scheme && cube && scheme->GetIdent() == kQDBMemCubeSchemeIdent) StartReferencesCube(cube);
}

bool TfmCubes::TRules::AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) {
  if (!IRefEditMakePolicy::AllowMoveItem(item, parent, flag, newParent)) return false;
  if (ObjectAs<Tvq7OlapCube>(item)) {
    auto* scheme = ObjectAs<Tvq7OlapCubeScheme>(newParent);
    return scheme && (newParent == parent || scheme->GetIdent() == kSQLCubeSchemeIdent);
  }
  if (ObjectAs<Tvq7OlapReport>(item)) return newParent == parent && flag == 1;
  return true;
}

bool TfmCubes::TRules::GetCutState(int area, const std::vector<TReferentItem*>& list, bool& enabled) {
  if (std::none_of(list.begin(), list.end(), IsCubeOrReport))
    return IRefEditViewPolicy::GetCutState(area, list, enabled);
  enabled = false;
  return true;
}

bool TfmCubes::TRules::GetCopyState(int area, const std::vector<TReferentItem*>& list, bool& enabled) {
  if (std::none_of(list.begin(), list.end(), IsCubeOrReport))
    return IRefEditViewPolicy::GetCopyState(area, list, enabled);
  enabled = false;
  return true;
}

void TfmCubes::InspectorPropertyChanged(TvqModifiedMode mode) {
  TfmRefEdit::InspectorPropertyChanged(mode);
  if (ObjectAs<Tvq7OlapCube>(Inspector().InspectedObject())) Inspector().PostRefresh(true);
}

void TfmCubes::TRules::FillClassesList(std::vector<TClass>& classes) {
  IRefEditInspectPolicy::FillClassesList(classes);
  if (std::find(classes.begin(), classes.end(), Tvq7OlapCube::StaticClass()) == classes.end()) return;
  classes.push_back(Tvq7OlapCubeField::StaticClass());
  classes.push_back(Tvq7OLAPCubeStatus::StaticClass());
}

void TfmCubes::SendObject(TReferentItem* object) {
  // A new item may be dropped here rather than posted; a new cube has no fields yet.
  auto* cube = object->HasFlag(TReferentItem::rfNew) ? nullptr : ObjectAs<Tvq7OlapCube>(object);
  TfmRefEdit::SendObject(object);
  if (cube != nullptr && !cube->IsEditing()) StoreCubeFieldsStructure(*cube);
}

TRefEditFormClass FindCubesFormClass(std::string_view name) {
  return name == TfmCubes::kFormName ? RefEditFormClassOf<TfmCubes>() : nullptr;
}

void RegisterCubesForm() {
  for (TClass cls : {Tvq7OlapCubeScheme::StaticClass(), Tvq7OlapCube::StaticClass(), Tvq7OlapReport::StaticClass()})
    TfmRefEdit::RegisterEditor(cls, RefEditFormClassOf<TfmCubes>(), kRefEditModeAll);
}

}  // namespace vq
