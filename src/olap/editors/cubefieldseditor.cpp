#include "olap/editors/cubefieldseditor.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/system/errors.h"
#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "domain/meta/classinfos.h"
#include "domain/meta/reftables.h"
#include "domain/olap/olapitems.h"
#include "kernel/programcontext.h"
#include "olap/editors/reportfields.h"
#include "refs/items/refregistry.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "rtl/format.h"
#include "rtl/object.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "ui/editorhooks.h"

namespace vq {

tErrorDescr eUnsuitableCubeFile{
    .Code = 617, .Raise = 1, .NoLastError = 1, .Format = "The cube can not been loaded since unsuitable parent table."};

// The container of a cube structure file.
class TCubeCont : public TPersistent {
  VQ_OBJECT(TCubeCont, TPersistent)

 public:
  int32_t FRootTable = 0;
  Tvq7OlapCube* FCube = nullptr;
};

VQ_BEGIN_CLASS(TCubeCont)
VQ_PROP(RootTable, &Self::FRootTable, &Self::FRootTable);
VQ_PROP(Cube, &Self::FCube, &Self::FCube);
VQ_END_CLASS

namespace {

const char* const kCalculationProps[] = {"CalculationType", "CalcBeforeGroup", "DefValue",       "FactFormula",
                                         "FactModifier",    "FactSrcFact",     "ConditionField", "ConditionValue",
                                         "FactNumerator",   "FactDenominator"};

bool IsCalculationProp(const std::string& name) {
  return std::any_of(std::begin(kCalculationProps), std::end(kCalculationProps),
                     [&](const char* p) { return SameText(name, p); });
}

bool StartsText(std::string_view prefix, const std::string& text) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

bool IsSourceless(const Tvq7OlapCubeField* field) { return field->FLinkPath.empty(); }

std::string Step(int32_t table, uint8_t number) {
  return std::string{char(table & 0xFF), char((table >> 8) & 0xFF), char(number)};
}

void ShowError(TUserDialogs& dialogs, const std::string& text) { dialogs.ShowMessage(TMessageKind::Error, text); }

}  // namespace

TCubeFieldsEditor::TCubeFieldsEditor(Tvq7OlapCube* cube, TUserDialogs& dialogs)
    : cube_(cube),
      fields_(std::make_unique<Tvq7OlapCubeFields>()),
      comps_(std::make_unique<TCompRecPool>()),
      dialogs_(dialogs) {
  struct_.CaptionMaster = Translate("Structure");
  struct_.CaptionDetail = Translate("Fields");
  struct_.SetUseGroups(true);
  struct_.OtherGroup = "[Other]";
  struct_.CheckDetails = true;
  struct_.SetMasterRatio(0.5092592592592593);
  struct_.OnFreeData = [this](void* data) { comps_->Free(static_cast<TCompRec*>(data)); };
  struct_.OnMasterExpanding = [this](TMDNode* node, bool& allow) {
    allow = node->Level() < kMaxStructureLevel;
    if (allow) ExpandComponent(node);
  };
  struct_.OnMasterState = [this](TMDNode* node, bool& checked) { MasterState(node, checked); };
  struct_.OnFillDetails = [this](TMDNode* node, const TvqMasterDetail::TGetDetailProc& add) { FillDetails(node, add); };
  struct_.OnDetailSubProp = [this](void* data, const TvqMasterDetail::TDetailSubPropProc& add) {
    DetailSubProp(data, add);
  };
  struct_.OnMasterChange = [this](TMDNode* node) { struct_.CaptionDetail = node ? node->Text : Translate("Fields"); };
  struct_.OnChangeDetailState = [this](TMDNode* node, bool newChecked, bool& allow) {
    ChangeDetailState(node, newChecked, allow);
  };
  struct_.OnDetailCompare = [this](const TMDNode& a, const TMDNode& b) {
    const TFieldRec* ra = RecordOf(&a);
    const TFieldRec* rb = RecordOf(&b);
    const bool ia = ra && ra->IsIdentifier, ib = rb && rb->IsIdentifier;
    if (ia != ib) return ia ? 1 : -1;
    return CompareText(a.Text, b.Text);
  };
  if (cube_ == nullptr) return;
  ++cube_->FieldsCopying;
  ScopeExit copied([this] { --cube_->FieldsCopying; });
  fields_->Assign(cube_->GetFields());
  fields_->setCubeSIFR(cube_->GetIdent());
  if (TReferentCollection* schemes = GetCollectionByRefNo(kOlapCubeSchemesRefNo, true, false)) {
    scheme_ = cube_->GetParentGroup();
    // A cube whose classifier parent is not resolved names its scheme by its link.
    if (scheme_ == nullptr) scheme_ = ObjectAs<Tvq7OlapCubeScheme>(schemes->FindItem(cube_->FScheme));
  }
}

TCubeFieldsEditor::~TCubeFieldsEditor() {
  struct_.OnChanged = nullptr;
  struct_.ClearMasters(true);
}

std::string TCubeFieldsEditor::Caption() const {
  return Format(Translate("Select Fields of '%s'"), {cube_ ? cube_->GetName() : std::string()});
}

TCompRec* TCubeFieldsEditor::Component(const TMDNode* node) {
  return node ? static_cast<TCompRec*>(node->Data) : nullptr;
}

TFieldRec* TCubeFieldsEditor::RecordOf(const TMDNode* node) const {
  if (node == nullptr || node->Data == nullptr) return nullptr;
  for (void* d : calculatedData_)
    if (d == node->Data) return nullptr;
  return static_cast<TFieldRec*>(node->Data);
}

bool TCubeFieldsEditor::IsCalculatedNode(const TMDNode* node) const {
  return node && node->Data == nullptr && node->Text == Translate("< Calculated Facts >");
}

TMDNode* TCubeFieldsEditor::CalculatedNode() const { return struct_.FindMaster(Translate("< Calculated Facts >")); }

bool TCubeFieldsEditor::IsPerItemNode(const TMDNode* node) const {
  const TCompRec* comp = Component(node);
  if (comp == nullptr || comp->Kind != ckCollection) return false;
  auto* link = ObjectAs<TRefLink>(comp->Link);
  return link && link->FTableNames.find('^') != std::string::npos;
}

std::string TCubeFieldsEditor::PerItemNames(const TMDNode* node) const {
  return ObjectAs<TRefLink>(Component(node)->Link)->FTableNames;
}

// --- structure

void TCubeFieldsEditor::FillStructure() {
  struct_.ClearMasters(true);
  root_ = nullptr;
  for (auto& zone : zones_) zone.clear();
  if (scheme_ == nullptr) return;
  SharedFieldListings().Sync();
  if (cube_->FCubePurpose == caReferencesData) {
    const int32_t reference = cube_->FReferenceN;
    rootLink_ = std::make_unique<TRefLink>((reference & ~0xFF) | 0xFF);
    const int32_t linkTable = reference >> 8;
    if (linkTable < INT16_MIN || linkTable > INT16_MAX) throw ERangeError("Range check error");
    rootLink_->FLinkTable = int16_t(linkTable);
    if (TReferentCollection* infos = GetCollectionByRefNo(96, true, false))
      if (auto* info = ObjectAs<TClassInfoItem>(infos->FindItem(reference)))
        if (TClass cls = FindItemClassByName(info->FNameOfClass.Value()))
          rootLink_->FLinkItemDataClass = cls->ClassName();
    root_ = AddLinkNode(nullptr, rootLink_.get());
  } else if (TReferentCollection* tables = GetCollectionByRefNo(kCheckTablesRefNo, true, false)) {
    if (auto* table = ObjectAs<TCheckTable>(tables->FindItem(scheme_->FRootTable))) root_ = AddLinkNode(nullptr, table);
  }
  struct_.AddMaster(nullptr, Translate("< Calculated Facts >"), nullptr);
  for (int32_t i = 0; i < fields_->GetCount(); ++i) PlaceButton(fields_->ItemAt(i));
  for (tdDimAxis axis : {daFact, daHorDim, daVertDim}) {
    std::map<int32_t, Tvq7OlapCubeField*> byPosition;
    for (Tvq7OlapCubeField* field : zones_[axis]) byPosition.emplace(field->GetPosition(), field);
    for (const auto& [position, field] : byPosition) PositionButton(field);
  }
}

TMDNode* TCubeFieldsEditor::AddLinkNode(TMDNode* parent, TReferentItem* link) {
  auto* refLink = ObjectAs<TRefLink>(link);
  if (refLink && !refLink->FLinkItemDataClass.empty()) {
    TStringList classes;
    classes.SetCommaText(refLink->FLinkItemDataClass);
    TMDNode* last = nullptr;
    for (int i = 0; i < classes.Count(); ++i) last = AddComponentNode(parent, link, classes[i]);
    return last;
  }
  return AddComponentNode(parent, link, "");
}

TMDNode* TCubeFieldsEditor::AddComponentNode(TMDNode* parent, TReferentItem* link, const std::string& className) {
  TCompRec* rec = comps_->Make(link, className, scheme_ ? scheme_->GetIdent() : 0, &SharedFieldListings());
  {
    ScopeFail unused([&] { comps_->Free(rec); });
    if (TCompRec* parentComp = Component(parent)) rec->ApplyParentAlias(*parentComp);
  }
  TMDNode* node = struct_.AddMaster(parent, rec->GetCaption(), rec);
  if (node->Level() < kMaxStructureLevel && rec->HasLinks()) struct_.AddStub(node);
  if (node->Level() <= 1) struct_.ExpandMaster(node);
  return node;
}

void TCubeFieldsEditor::ExpandComponent(TMDNode* node) {
  TCompRec* comp = Component(node);
  if (comp == nullptr || !struct_.RemoveStub(node)) return;
  comp->FillAliases();
  std::vector<TRefLink*> links;
  comp->GetLinks(links);
  for (TRefLink* link : links) AddLinkNode(node, link);
}

std::string TCubeFieldsEditor::BuildLinkPath(const TMDNode* node) const {
  std::string path;
  for (; node && Component(node); node = node->Parent()) {
    const TCompRec* comp = Component(node);
    if (comp->Kind == ckItemLinks) {
      if (path.empty()) path = Step(comp->Target->GetRefNo(), 0);
      continue;
    }
    const auto [table, number] = comp->GetLinkKey();
    path = Step(table, number) + path;
  }
  return path;
}

void TCubeFieldsEditor::MasterState(TMDNode* node, bool& checked) {
  if (TCompRec* comp = Component(node)) {
    if (systemNames_)
      node->Text = Format("%s (%s)", {comp->GetCaption(), comp->GetSystemName()});
    else
      node->Text = comp->GetCaption();
    if (IsPerItemNode(node)) {
      const std::string names = PerItemNames(node);
      for (int32_t i = 0; i < fields_->GetCount() && !checked; ++i)
        checked = fields_->ItemAt(i)->FFieldName.find(names) != std::string::npos;
      return;
    }
  } else if (node->Text == kStubNodeText) {
    return;
  }
  checked = fields_->HasLinkPrefix(BuildLinkPath(node));
}

void TCubeFieldsEditor::FillDetails(TMDNode* node, const TvqMasterDetail::TGetDetailProc& add) {
  calculatedData_.clear();
  if (TCompRec* comp = Component(node)) {
    SharedFieldListings().Sync();
    const std::string path = BuildLinkPath(node);
    const std::string prefix = IsPerItemNode(node) ? PerItemNames(node) + ":" : std::string();
    std::set<std::string> groups;
    for (const auto& rec : comp->GetFields(true)) {
      groups.insert(rec->Group);
      add(rec->Group, rec->Caption, rec.get(), fields_->FindByLinkAndName(path, prefix + rec->Name, rec->DimModifier));
    }
    struct_.SetUseGroups(groups.size() > 1);
  } else if (IsCalculatedNode(node)) {
    for (int32_t i = 0; i < fields_->GetCount(); ++i)
      if (Tvq7OlapCubeField* field = fields_->ItemAt(i); IsSourceless(field)) {
        calculatedData_.push_back(field);
        add("", field->GetUserName(), field, true);
      }
    struct_.SetUseGroups(false);
  }
}

void TCubeFieldsEditor::DetailSubProp(void* data, const TvqMasterDetail::TDetailSubPropProc& add) {
  for (void* d : calculatedData_)
    if (d == data) return;
  auto* rec = static_cast<TFieldRec*>(data);
  const std::string path = BuildLinkPath(struct_.SelectedMaster());
  for (const auto& variant : rec->GetModifiers(false))
    add(variant->Caption, variant.get(), fields_->FindByLinkAndName(path, variant->Name, variant->DimModifier));
}

void TCubeFieldsEditor::ChangeDetailState(TMDNode* node, bool newChecked, bool& allow) {
  TMDNode* master = struct_.SelectedMaster();
  if (IsCalculatedNode(master)) {
    auto* field = static_cast<Tvq7OlapCubeField*>(node->Data);
    allow = !newChecked && field;
    if (allow) posted_.emplace_back(field, true);
    return;
  }
  TFieldRec* rec = RecordOf(node);
  if (rec == nullptr || Component(master) == nullptr) {
    allow = false;
    return;
  }
  const std::string path = BuildLinkPath(master);
  // The records are shared by every node of the same source: the per-item
  // name is made here, never written into the record.
  const std::string name = IsPerItemNode(master) && rec->Name.find(':') == std::string::npos
                               ? PerItemNames(master) + ":" + rec->Name
                               : rec->Name;
  Tvq7OlapCubeField* existing = fields_->FindByLinkAndName(path, name, rec->DimModifier);
  allow = true;
  if (newChecked && existing == nullptr && !path.empty()) {
    if (rec->ExtendedField && !rec->ExtendedField->FMessage.empty() &&
        !dialogs_.AskYesNo(Format(Translate(rec->ExtendedField->FMessage), {rec->Caption}))) {
      allow = false;
      return;
    }
    AddCubeField(path, name, rec);
  } else if (!newChecked && existing) {
    allow = RemoveCubeField(existing, true);
  }
}

void TCubeFieldsEditor::AddCubeField(const std::string& path, const std::string& name, const TFieldRec* rec) {
  TMDNode* master = struct_.SelectedMaster();
  tdDimAxis axis = rec->Axis;
  TFieldFlags flags = rec->Flags;
  if (master && master->Level() > 0 && rec->Axis == daFact) {
    axis = daOutDim;
    flags.Include(tfChangeable);
  }
  CreateCubeField(path, axis, flags, rec->Caption, name, rec->DimModifier);
}

Tvq7OlapCubeField* TCubeFieldsEditor::CreateCubeField(const std::string& path, tdDimAxis axis, TFieldFlags flags,
                                                      const std::string& caption, const std::string& name,
                                                      tdDimModifier modifier) {
  auto* field = static_cast<Tvq7OlapCubeField*>(fields_->CreateItem(fields_->NextIdent()));
  field->FLinkPath = path;
  field->SetAxis(axis);
  field->FDimModifier = modifier;
  field->SetFieldName(name);
  field->SetFlags(flags);
  std::string userName;
  if (cube_ && cube_->FCubePurpose == caReportData) {
    TCompRec* comp = Component(struct_.SelectedMaster());
    userName = comp ? comp->GetCaption() + "-" + caption : caption;
  }
  if (path.empty()) field->SetCalculationType(fcmUndefined);
  field->SetUserName(String255(userName.substr(0, 255)));
  inspected_ = field;
  PlaceButton(field);
  return field;
}

bool TCubeFieldsEditor::RemoveCubeField(Tvq7OlapCubeField* field, bool ask) {
  if (field == nullptr) return false;
  if (ask &&
      !dialogs_.AskYesNo(Format(Translate("Are you sure you want to remove Field '%s'?"), {field->GetUserName()})))
    return false;
  const bool wasInspected = inspected_ == field;
  Unplace(field);
  if (wasInspected) inspected_ = nullptr;
  try {
    fields_->DeleteAt(fields_->IndexOf(field));
  } catch (const Exception& e) {
    if (wasInspected) inspected_ = field;
    PlaceButton(field);
    ShowError(dialogs_, e.Message());
    return false;
  }
  return true;
}

void TCubeFieldsEditor::ProcessPosted() {
  while (!posted_.empty()) {
    auto [field, ask] = posted_.front();
    posted_.pop_front();
    RemoveCubeField(field, ask);
    if (ask) struct_.RefreshDetails();
  }
}

void TCubeFieldsEditor::CreateUserFact() {
  TMDNode* calculated = CalculatedNode();
  if (calculated == nullptr) return;
  struct_.SelectMaster(calculated);
  Tvq7OlapCubeField* field = CreateCubeField("", daFact, {}, Translate("User Fact"), "", dm_none);
  field->SetFieldName(field->GetSplitAlias());
  struct_.RefreshDetails();
  SelectFieldNode(field);
}

bool TCubeFieldsEditor::DeleteFieldEnabled() const {
  return IsCalculatedNode(struct_.SelectedMaster()) && struct_.SelectedDetail() &&
         struct_.SelectedDetail()->Data != nullptr;
}

void TCubeFieldsEditor::DeleteField() {
  if (!DeleteFieldEnabled()) return;
  RemoveCubeField(static_cast<Tvq7OlapCubeField*>(struct_.SelectedDetail()->Data), true);
  struct_.RefreshDetails();
}

bool TCubeFieldsEditor::SelectFieldNode(Tvq7OlapCubeField* field) {
  const std::string& path = field->FLinkPath;
  TMDNode* node = nullptr;
  if (path.empty()) {
    node = CalculatedNode();
    if (node == nullptr) return false;
  } else {
    if (root_ == nullptr || path.substr(0, 3) != BuildLinkPath(root_).substr(0, 3)) return false;
    node = root_;
    struct_.ExpandMaster(node);
    const std::string name = field->FFieldName;
    const size_t caret = name.find('^');
    const std::string setNames = caret == std::string::npos ? std::string() : name.substr(0, caret + 1);
    const size_t colon = name.find(':');
    for (size_t at = 3; at + 3 <= path.size() && node; at += 3) {
      const std::string element = path.substr(at, 3);
      TMDNode* found = nullptr;
      for (int i = 0; i < node->Count() && !found; ++i) {
        TMDNode* child = node->Child(i);
        TCompRec* comp = Component(child);
        if (comp == nullptr) continue;
        if (comp->Kind == ckItemLinks && !setNames.empty() &&
            SameText(ObjectAs<TRefLink>(comp->Link)->FTableNames, setNames)) {
          found = child;
          struct_.ExpandMaster(child);
          if (colon != std::string::npos)
            for (int j = 0; j < child->Count(); ++j)
              if (TCompRec* item = Component(child->Child(j));
                  item && item->Kind == ckCollection &&
                  SameText(ObjectAs<TRefLink>(item->Link)->FTableNames, name.substr(0, colon)))
                found = child->Child(j);
        } else if (Step(comp->GetLinkKey().first, comp->GetLinkKey().second) == element) {
          found = child;
        }
      }
      node = found;
      if (node) struct_.ExpandMaster(node);
    }
    if (node == nullptr) return false;
  }
  if (!selectingFailed_ && !SelectionMayChange()) return false;
  struct_.SelectMaster(node);
  for (int i = 0; i < struct_.DetailCount(); ++i) {
    TMDNode* row = struct_.DetailNodes(i);
    if (row->Count() > 0) continue;
    bool match = row->Data == field;
    if (!match)
      if (TFieldRec* rec = RecordOf(row))
        match = rec->DimModifier == field->FDimModifier &&
                (SameText(rec->Name, field->FFieldName) || SameText(rec->Name, field->GetFieldNameTail()));
    if (match) {
      struct_.SelectDetail(row);
      DetailsChanged();
      return true;
    }
  }
  return false;
}

void TCubeFieldsEditor::SetSystemNames(bool on) {
  systemNames_ = on;
  struct_.UpdateAllMasterStates();
}

void TCubeFieldsEditor::SetStandardMode(bool on) {
  if (GetStandardMode() == on) return;
  vq::SetStandardMode(on);
  struct_.RefreshDetails();
}

Tvq7OlapCubeField* TCubeFieldsEditor::FieldOfSelectedDetail() {
  TMDNode* row = struct_.SelectedDetail();
  if (row == nullptr || row->Data == nullptr) return nullptr;
  if (IsCalculatedNode(struct_.SelectedMaster())) return static_cast<Tvq7OlapCubeField*>(row->Data);
  TFieldRec* rec = RecordOf(row);
  TMDNode* master = struct_.SelectedMaster();
  if (IsPerItemNode(master)) {
    const std::string wanted = PerItemNames(master) + ":" + rec->Name;
    for (int32_t i = 0; i < fields_->GetCount(); ++i)
      if (fields_->ItemAt(i)->FFieldName.find(wanted) != std::string::npos) return fields_->ItemAt(i);
    return nullptr;
  }
  return fields_->FindByLinkAndName(BuildLinkPath(master), rec->Name, rec->DimModifier);
}

void TCubeFieldsEditor::DetailsChanged() {
  TMDNode* row = struct_.SelectedDetail();
  inspected_ = FieldOfSelectedDetail();
  status_.clear();
  if (row && IsCalculatedNode(struct_.SelectedMaster()) && inspected_)
    status_ = inspected_->GetUserName() + " : " + Translate("User defined calculated field.");
  else if (TFieldRec* rec = RecordOf(row))
    status_ = rec->Caption + " : " + rec->Description;
}

bool TCubeFieldsEditor::ValidateField(Tvq7OlapCubeField* field) {
  if (field == nullptr) return true;
  try {
    field->ValidateCalculation();
    field->ValidateSysName();
    return true;
  } catch (const Exception& e) {
    {
      // The failing field takes the selection without the selected one being
      // checked again: it may be this field, whose check would fail anew.
      selectingFailed_ = true;
      ScopeExit done([this] { selectingFailed_ = false; });
      SelectFieldNode(field);
    }
    const auto* raised = dynamic_cast<const ProcessErrorException*>(&e);
    failedProperty_ = ErrorPropertyHook(raised ? raised->GetErrorCode() : 0);
    if (!failedProperty_.empty() && OnFocusProperty) OnFocusProperty(failedProperty_);
    ShowError(dialogs_, e.Message());
    return false;
  }
}

int CubeFieldEditLanguage(const std::string& property, bool userList) {
  if (userList) return IsAltLanguageActive() ? 2 : 1;
  return SameText(property, "AltUserName") ? 2 : 1;
}

bool TCubeFieldsEditor::SelectionMayChange() {
  checkFailed_ = true;
  const bool ok = ValidateField(FieldOfSelectedDetail());
  checkFailed_ = !ok;
  return ok;
}

bool TCubeFieldsEditor::CloseQuery(bool ok) {
  if (!ok) return true;
  for (int32_t i = 0; i < fields_->GetCount(); ++i)
    if (!ValidateField(fields_->ItemAt(i))) return false;
  try {
    fields_->CheckStructure();
  } catch (const Exception& e) {
    ShowError(dialogs_, e.Message());
    return false;
  }
  return true;
}

void TCubeFieldsEditor::Accept() { cube_->SetFields(fields_.get()); }

// --- zones

const std::vector<Tvq7OlapCubeField*>& TCubeFieldsEditor::Zone(tdDimAxis axis) const { return zones_[axis]; }

uint32_t TCubeFieldsEditor::ButtonColor(const Tvq7OlapCubeField* field) {
  switch (field->FAxis) {
    case daFact:
      return IsSourceless(field) ? kCalculatedFactColor : kFactColor;
    case daVertDim:
    case daHorDim:
      return kDimensionColor;
    case daOutDim:
      return kOutsideColor;
    default:
      return 0;
  }
}

bool TCubeFieldsEditor::ButtonSelected(const Tvq7OlapCubeField* field) {
  TMDNode* row = struct_.SelectedDetail();
  if (row == nullptr) return false;
  if (row->Data == field) return true;
  TFieldRec* rec = RecordOf(row);
  if (rec == nullptr || rec->DimModifier != field->FDimModifier) return false;
  if (!SameText(rec->Name, field->FFieldName) && !SameText(rec->Name, field->GetFieldNameTail())) return false;
  TMDNode* master = struct_.SelectedMaster();
  if (IsPerItemNode(master)) {
    for (int32_t i = 0; i < fields_->GetCount(); ++i)
      if (fields_->ItemAt(i)->FFieldName.find(PerItemNames(master)) != std::string::npos) return true;
    return false;
  }
  return BuildLinkPath(master) == field->FLinkPath;
}

void TCubeFieldsEditor::Unplace(Tvq7OlapCubeField* field) {
  for (auto& zone : zones_) std::erase(zone, field);
}

void TCubeFieldsEditor::PlaceButton(Tvq7OlapCubeField* field) {
  Unplace(field);
  if (field->FAxis == daNone) return;
  zones_[field->FAxis].push_back(field);
  PositionButton(field);
}

void TCubeFieldsEditor::PositionButton(Tvq7OlapCubeField* field) {
  auto& zone = zones_[field->FAxis];
  const int32_t i = field->GetPosition();
  const auto at = std::find(zone.begin(), zone.end(), field);
  if (i < 0 || at == zone.end()) return;
  const int32_t current = int32_t(at - zone.begin());
  if (i == current) return;
  zone.erase(at);
  zone.insert(zone.begin() + std::min<int32_t>(i, int32_t(zone.size())), field);
}

bool TCubeFieldsEditor::CanDrop(Tvq7OlapCubeField* source, tdDimAxis zone, Tvq7OlapCubeField* target) const {
  if (source == nullptr || source == target || zone == daNone) return false;
  return source->CanBeOnAxis(zone);
}

void TCubeFieldsEditor::Drop(Tvq7OlapCubeField* source, tdDimAxis zone, Tvq7OlapCubeField* target) {
  const auto& bar = zones_[zone];
  int32_t index;
  if (target) {
    index = int32_t(std::find(bar.begin(), bar.end(), target) - bar.begin());
  } else if (source->FAxis == zone) {
    index = int32_t(bar.size()) - 1;
  } else {
    index = int32_t(bar.size());
  }
  source->SetAxis(zone);
  source->SetPosition(index);
  PlaceButton(source);
}

void TCubeFieldsEditor::ClickButton(Tvq7OlapCubeField* field) {
  if (SelectFieldNode(field) || checkFailed_) return;
  if (dialogs_.AskYesNo(Format(Translate("Field '%s' not found in structure. Do you want to remove it from cube?"),
                               {field->GetUserName()})))
    posted_.emplace_back(field, false);
}

// --- inspector rules

bool TCubeFieldsEditor::ShowProperty(const std::string& name) {
  Tvq7OlapCubeField* field = inspected_;
  if (field == nullptr) return true;
  if (SameText(name, "OtherSourceType")) return false;
  TCompRec* comp = Component(struct_.SelectedMaster());
  TFieldRec* rec = comp ? RecordOf(struct_.SelectedDetail()) : nullptr;
  if (SameText(name, "CubePropFilter"))
    return rec && (rec->SubType == sftDateTime || rec->SubType == sftDate) && rec->DimModifier == dm_none &&
           (comp->Kind == ckRootTable || comp->Kind == ckCheckTable);
  if (SameText(name, "NoMappings")) return rec && rec->SubType == sftEnum;
  const bool calculation = IsCalculationProp(name);
  if (!calculation) {
    if (StartsText("Dim", name) && field->FAxis == daFact) return false;
    if (StartsText("Fac", name) && (field->FAxis == daVertDim || field->FAxis == daHorDim || field->FAxis == daOutDim))
      return false;
  }
  if (StartsText("Flt", name) || SameText(name, "FilterType")) {
    if (rec == nullptr || (comp->Kind != ckRootTable && comp->Kind != ckCheckTable)) return false;
    std::vector<std::string> shown;
    switch (rec->SubType) {
      case sftQuantity:
        shown = {"FilterType", "FltMinQuantity", "FltMaxQuantity"};
        break;
      case sftMoney:
        shown = {"FilterType", "FltMinMoney", "FltMaxMoney"};
        break;
      case sftDateTime:
      case sftDate:
        if (rec->DimModifier == dm_none)
          shown = {"FilterType", "FltDateMode", "FltDateValue", "FltMinDate", "FltMaxDate"};
        break;
      case sftPercent:
        shown = {"FilterType", "FltMinPercent", "FltMaxPercent"};
        break;
      case sftRate:
        shown = {"FilterType", "FltMinRate", "FltMaxRate"};
        break;
      case sftEnum:
        shown = {"FilterType", "FltEnumsList"};
        break;
      case sftBoolean:
        shown = {"FilterType", "FltBoolean"};
        break;
      case sftInteger:
        shown = {"FilterType"};
        if (rec->IsIdentifier)
          shown.push_back("FltValueList");
        else
          shown.insert(shown.end(), {"FltMinValue", "FltMaxValue"});
        break;
      default:
        break;
    }
    if (std::none_of(shown.begin(), shown.end(), [&](const std::string& s) { return SameText(s, name); })) return false;
    const bool needsFilter = StartsText("FltMin", name) || StartsText("FltMax", name) ||
                             SameText(name, "FltValueList") || SameText(name, "FltEnumsList");
    if (needsFilter && field->FFilterType == ffmNone) return false;
  }
  if (calculation) {
    if (!IsSourceless(field)) return false;
    if (SameText(name, "CalculationType")) return true;
    std::vector<std::string> shown;
    switch (field->FCalculationType) {
      case fcmDefValued:
        shown = {"CalcBeforeGroup", "DefValue"};
        break;
      case fcmAggregate:
        shown = {"CalcBeforeGroup", "FactSrcFact", "FactModifier"};
        break;
      case fcmDoFormula:
        shown = {"CalcBeforeGroup", "FactFormula"};
        break;
      case fcmCondition:
        shown = {"FactSrcFact", "ConditionField", "ConditionValue"};
        break;
      case fcmDivision:
        shown = {"CalcBeforeGroup", "FactNumerator", "FactDenominator"};
        break;
      default:
        break;
    }
    return std::any_of(shown.begin(), shown.end(), [&](const std::string& s) { return SameText(s, name); });
  }
  return true;
}

bool TCubeFieldsEditor::EditableProperty(const std::string& name) const {
  if (inspected_ == nullptr) return true;
  if (SameText(name, "CalculationType")) return inspected_->FCalculationType != fcmExtSource;
  if (SameText(name, "CalcBeforeGroup")) return !(scheme_ && scheme_->GetIdent() == kSQLCubeSchemeIdent);
  return true;
}

bool TCubeFieldsEditor::PropertyChanged(const std::string& name) {
  Tvq7OlapCubeField* field = inspected_;
  if (field == nullptr) return false;
  for (const char* placed : {"Axis", "Position", "UserName", "SysFieldName", "FactVisible", "FilterType"})
    if (SameText(name, placed)) {
      PlaceButton(field);
      if ((SameText(name, "UserName") || SameText(name, "SysFieldName")) && IsSourceless(field))
        struct_.SetSelectedDetailText(field->GetUserName());
      return false;
    }
  if (SameText(name, "Flags") || SameText(name, "DefValue")) return true;
  for (const char* fact : {"FactFlags", "FactFormula", "FactModifier", "FactSrcFact"})
    if (SameText(name, fact)) {
      if (field->FCalculationType != fcmDoFormula && field->FCalculationType != fcmCondition)
        field->SetFieldFlagView(tfCalcBeforeGroup, false);
      return true;
    }
  return false;
}

// --- structure files

int32_t TCubeFieldsEditor::RootTable() const { return scheme_ ? scheme_->FRootTable : 0; }

void TCubeFieldsEditor::SaveTo(const std::string& fileName) {
  TCubeCont cont;
  cont.FRootTable = RootTable();
  cont.FCube = cube_;
  TFileStream stream(fileName, fmCreate);
  WriteObjectToNetStream(&cont, nullptr, stream, "*");
}

void TCubeFieldsEditor::LoadFrom(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead);
  TCubeCont cont;
  Tvq7OlapCube loaded(0);
  cont.FCube = &loaded;
  ReadObjectFromNetStream(cont, nullptr, stream);
  if (cont.FRootTable != RootTable()) ProcessErrorDescr(eUnsuitableCubeFile, {});
  cube_->SetFields(loaded.GetFields());
  fields_->Assign(loaded.GetFields());
  fields_->setCubeSIFR(cube_->GetIdent());
  inspected_ = nullptr;
  FillStructure();
}

}  // namespace vq
