#include "designers/printlayout/pddesign.h"

#include <algorithm>
#include <cctype>

#include "core/data/componentio.h"
#include "core/text/localize.h"
#include "designers/printlayout/pdbanddata.h"
#include "designers/printlayout/pdbandtypes.h"
#include "designers/printlayout/pdinsp.h"
#include "designers/printlayout/pdmemoedit.h"
#include "designers/printlayout/pdpropeditors.h"
#include "domain/periphery/receipts.h"
#include "inspector/domainrows/dialogeditors.h"
#include "kernel/programcontext.h"
#include "print/data/receiptds.h"
#include "print/data/vq7ds.h"
#include "print/pddb.h"
#include "print/pdprnt.h"
#include "print/pdtrans.h"
#include "print/pdview.h"
#include "print/qt/graphmaket.h"
#include "print/qt/pdpreview.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eMaketNoDataSourceName{
    .Code = 486, .Raise = 1, .NoLastError = 1, .Format = "Data Source Name is not defined for the document '%s'."};
tErrorDescr eMaketWrongDataSource{
    .Code = 496, .Raise = 1, .NoLastError = 1, .Format = "Document '%s' has wrong datasource class: '%s'."};
tErrorDescr eMaketSampleDataFailed{
    .Code = 499, .NoLastError = 1, .Format = "Exception generating data for datasource (%s): \"%s\""};
tErrorDescr eMaketInvalidFormat{.Code = 487, .NoLastError = 1, .Format = "The model '%s' has invalid format."};

namespace {

// Reads layout objects only, each made inside the block that holds it.
class TPDObjectReader : public tStdFormReader {
 public:
  using tStdFormReader::tStdFormReader;
  TComponent* CreateChild(const std::string& className, TComponent* parent) override {
    TClass cls = GetClass(className);
    if (!cls || !cls->InheritsFrom(TPDObject::StaticClass()) || !cls->CanCreateOwned()) return nullptr;
    return static_cast<TComponent*>(cls->CreateOwned(parent));
  }
};

// The class a binary component stream's root names: "TPF0", then the class
// as a short string. Empty when the stream is too short.
std::string StreamClassName(std::string_view binary) {
  if (binary.size() < 5 || binary.substr(0, 4) != "TPF0") return {};
  size_t pos = 4;
  if ((uint8_t(binary[pos]) & 0xF0) == 0xF0) ++pos;  // filer flags of an inherited root
  if (pos >= binary.size()) return {};
  const size_t length = uint8_t(binary[pos]);
  if (pos + 1 + length > binary.size()) return {};
  return std::string(binary.substr(pos + 1, length));
}

// The class of a pasted block when it is a band or a memo.
TClass PastedClass(std::string_view binary) {
  TClass cls = GetClass(StreamClassName(binary));
  if (!cls || !cls->CanCreateOwned()) return nullptr;
  if (!cls->InheritsFrom(TPDBand::StaticClass()) && !cls->InheritsFrom(TPDMemo::StaticClass())) return nullptr;
  return cls;
}

void ReadInto(TPDObject* object, std::string_view binary) {
  TPDObjectReader reader(binary, 0, nullptr, nullptr);
  reader.ReadRootComponent(object);
}

// A component name from a field or variable name.
std::string MemoName(const std::string& name) {
  std::string result = "mem";
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') result += c;
  return result;
}

TPDRect Normalised(TPDRect r) {
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  if (r.Top == r.Bottom) r.Bottom = r.Top + 1;
  return r;
}

TPDRect Moved(const TPDRect& r, int32_t dx, int32_t dy) {
  return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

bool HasNonVirtualDataSet(TPDBand* band) {
  TPDDataSet* dataSet = band->GetDataSet();
  return dataSet == nullptr || !dataSet->IsVirtual();
}

}  // namespace

// --- opening

TMaketOpening MaketOpeningOf(TMaket& maket) {
  TMaketOpening opening;
  opening.MaketName = maket.GetName();
  opening.Width = maket.FWidth;
  if (TVQ7Document* document = maket.GetDocumentItem()) {
    opening.DocumentName = document->GetName();
    opening.DataSourceName = document->FDataSourceName;
    opening.DocumentIdent = document->GetIdent();
  }
  opening.ReadText = [&maket] { return maket.GetMaketText(); };
  opening.BuildOnServer = [&maket] { return BuildDataSourceOnServerHook(&maket); };
  return opening;
}

TMaketSession::TMaketSession(const TMaketOpening& opening, TUserDialogs& dialogs)
    : dialogs_(dialogs), report_(std::make_unique<TPDReport>()) {
  RegisterLayoutClasses();
  RegisterPDDataClasses();
  RegisterReceiptDataSources();
  const std::string& documentName = opening.DocumentName;
  const std::string& className = opening.DataSourceName;
  if (className.empty()) ProcessErrorDescr(eMaketNoDataSourceName, {TVarRec(documentName)});
  TClass cls = GetClass(className);
  if (!cls || !cls->InheritsFrom(TPDDataSource::StaticClass()) || !cls->CanCreateOwned())
    ProcessErrorDescr(eMaketWrongDataSource, {TVarRec(documentName), TVarRec(className)});
  try {
    source_.reset(static_cast<TPDDataSource*>(cls->CreateOwned(nullptr)));
    report_->SetDataSource(source_.get());
    if (cls->InheritsFrom(TReportDataSource::StaticClass())) {
      const std::string text = opening.BuildOnServer ? opening.BuildOnServer() : std::string();
      if (text.empty()) ProcessErrorDescr(eNoDataSource, {TVarRec(documentName)});
      source_->LoadFromString(text);
    } else {
      try {
        if (auto* own = ObjectAs<Tvq7PDDataSource>(source_.get())) {
          own->Document = opening.DocumentIdent;
          own->DefineDataSets();
          own->MakeSampleData();
        } else {
          source_->DefineDataSets();
        }
      } catch (const Exception& e) {
        ProcessErrorDescr(eMaketSampleDataFailed, {TVarRec(className), TVarRec(e.Message())});
      }
    }
  } catch (const Exception& e) {
    ProcessErrorDescr(eMaketDataSourceFailed, {TVarRec(opening.MaketName), TVarRec(className), TVarRec(e.Message())});
  }

  const TReportSystemParams params = ReportSystemParamsHook();
  if (params.MainCharset) report_->Printer()->MainCharset = *params.MainCharset;
  if (params.AltCharset) report_->Printer()->AltCharset = *params.AltCharset;

  report_->MaketName = opening.MaketName;
  try {
    original_ = opening.ReadText ? opening.ReadText() : std::string();
    report_->LoadFromString(original_);
    report_->SetWidth(opening.Width);
    loaded_ = report_->SaveToString();
  } catch (const Exception&) {
    ProcessErrorDescr(eMaketInvalidFormat, {TVarRec(opening.MaketName)});
    dialogs.ShowMessage(TMessageKind::Error,
                        Format(Translate(eMaketInvalidFormat.Format), {TVarRec(opening.MaketName)}));
    report_->Clear();
  }
  if (report_->GetPageCount() == 0) report_->AddPage();
  try {
    report_->RebuildUnionTables();
  } catch (const Exception&) {
    // A union table naming a missing dataset stays for the user to mend.
  }
  translator_ = GetMaketTranslateManager(*report_, 0);
  ShowSystemNames() = false;
  ClearMaketTranslationCaches();
  try {
    translator_->ReportToUser();
  } catch (const Exception& e) {
    dialogs.ShowMessage(TMessageKind::Error, e.Message());
  }
}

TMaketSession::~TMaketSession() {
  report_->Clear();
  report_->SetDataSource(nullptr);
  ReleaseTranslateManager(*report_);
  translator_.reset();
  report_.reset();
  source_.reset();
}

std::string TMaketSession::SystemText() {
  translator_->ReportToSystem();
  ScopeExit back([this] { translator_->ReportToUser(); });
  return report_->SaveToString();
}

// --- the design

TMaketDesign::TMaketDesign(TMaketSession& session, TPDListModel& view, TObjInspModel& inspector, TUserDialogs& dialogs)
    : session_(session), view_(view), inspector_(inspector), dialogs_(dialogs) {
  SetDefaultPDPalette();
  inspector_.SetPageView(&view_);
  view_.OnPlaceControl = [this](const TPDRect& rect, bool& accept) { accept = PlaceNewObject(rect); };
  view_.OnObjectChange = [this](TPDObject* object) {
    if (!guard_) SelectObject(object);
  };
  view_.OnDeleteObj = [this](TPDObject* object) { DeleteObject(object); };
  // A move or resize step shows in the inspector's values at once.
  view_.OnDragSize = [this] {
    modified_ = true;
    inspector_.Refresh(false);
  };
  view_.OnPageChanged = [this] {
    modified_ = true;
    inspector_.Refresh(true);
  };
  inspector_.OnValueChanged = [this](TObject*) { InspectorValueChanged(); };
  inspector_.OnCreationModeChanged = [this] { CreationModeChanged(); };
  ResetView();
}

TMaketDesign::~TMaketDesign() {
  inspector_.OnValueChanged = nullptr;
  inspector_.OnCreationModeChanged = nullptr;
  inspector_.Inspect(nullptr);
  view_.OnPlaceControl = nullptr;
  view_.OnObjectChange = nullptr;
  view_.OnDeleteObj = nullptr;
  view_.OnDragSize = nullptr;
  view_.OnPageChanged = nullptr;
  view_.SetContainer(nullptr);
}

void TMaketDesign::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  inspector_.SetReadOnly(readOnly);
  view_.SetReadOnly(readOnly);
}

void TMaketDesign::SetCurrentPage(TPDDocument* page) {
  if (page == nullptr) SelectObject(nullptr);
  {
    guard_ = true;
    ScopeExit unguard([this] { guard_ = false; });
    Report().SetCurrentDocument(page);
    view_.SetContainer(page);
    inspector_.SetPage(page);
  }
  if (selected_ == nullptr) SelectObject(page);
}

void TMaketDesign::ResetView() {
  if (CurrentPage() == nullptr && Report().GetPageCount() > 0) Report().SetCurrentDocument(Report().GetPage(0));
  selected_ = nullptr;
  SetCurrentPage(CurrentPage());
  SelectObject(CurrentPage());
  scale_ = 100;
  scaleIndex_ = 3;
  modified_ = false;
}

void TMaketDesign::ChooseScale(int index) {
  static constexpr int kScales[] = {25, 50, 75, 100, 125, 150, 200, 300};
  if (index < 0 || index >= int(std::size(kScales))) return;
  scaleIndex_ = index;
  scale_ = kScales[index];
}

std::vector<std::string> TMaketDesign::PageTabs() const {
  std::vector<std::string> tabs;
  for (int i = 0; i < Report().GetPageCount(); ++i) tabs.push_back(Translate("Sheet") + " " + std::to_string(i + 1));
  return tabs;
}

int TMaketDesign::ActiveTab() const {
  for (int i = 0; i < Report().GetPageCount(); ++i)
    if (Report().GetPage(i) == CurrentPage()) return i;
  return -1;
}

void TMaketDesign::SelectTab(int index) {
  if (index < 0 || index >= Report().GetPageCount()) return;
  selected_ = nullptr;
  SetCurrentPage(Report().GetPage(index));
}

void TMaketDesign::InsertPage() {
  if (!CanInsertPage()) return;
  TPDDocument* page = Report().AddPage();
  selected_ = nullptr;
  SetCurrentPage(page);
  scale_ = 100;
  modified_ = true;
}

void TMaketDesign::DeletePage() {
  if (!CanDeletePage()) return;
  if (!dialogs_.AskYesNo(Translate("Are you sure you want to delete current page?"))) return;
  const int index = ActiveTab();
  SelectObject(nullptr);
  TPDDocument* page = CurrentPage();
  Report().SetCurrentDocument(nullptr);
  view_.SetContainer(nullptr);
  inspector_.Inspect(nullptr);
  delete page;
  selected_ = nullptr;
  SetCurrentPage(Report().GetPage(std::max(index - 1, 0)));
  modified_ = true;
}

void TMaketDesign::SelectObject(TPDObject* object) {
  if (object == selected_ || guard_) return;
  guard_ = true;
  ScopeExit unguard([this] { guard_ = false; });
  selected_ = object;
  inspector_.Inspect(object);
  view_.SetSelectedObject(object);
  if (object != nullptr) inspector_.FocusProperty(DefaultProperty());
}

std::string TMaketDesign::DefaultProperty() const {
  if (selected_ == nullptr) return {};
  if (auto* band = ObjectAs<TPDBand>(selected_)) {
    if (band->BandType() == btMasterData) return "DataSetName";
    if (band->BandType() == btDetailData) return "Category";
    return {};
  }
  return selected_->GetScriptPropName();
}

void TMaketDesign::SetCreateMode(TCreateMode mode) {
  mode_ = mode;
  switch (mode) {
    case cmEdit:
      inspector_.SetDatasetMode(false);
      inspector_.EditMode();
      view_.SetPointCreate(false);
      view_.UserCursor = 0;
      break;
    case cmMemo:
      inspector_.SetDatasetMode(false);
      view_.SetPointCreate(true);
      view_.UserCursor = 5;
      break;
    case cmBand:
      inspector_.SetDatasetMode(true);
      view_.SetPointCreate(true);
      view_.UserCursor = 6;
      break;
  }
}

void TMaketDesign::CreationModeChanged() {
  mode_ = view_.UserCursor == 5 ? cmMemo : view_.UserCursor == 6 ? cmBand : cmEdit;
}

bool TMaketDesign::PlaceNewObject(TPDRect rect) {
  if (readOnly_ || CurrentPage() == nullptr) return false;
  const std::string pick = inspector_.Pick();
  const bool pickIsDataSet = inspector_.PickIsDataSet();
  if (!pick.empty()) mode_ = pickIsDataSet ? cmBand : cmMemo;
  if (mode_ == cmEdit) {
    view_.SetPointCreate(true);
    return false;
  }
  const TClass cls = mode_ == cmMemo ? TPDMemo::StaticClass() : TPDBand::StaticClass();
  rect = Normalised(rect);
  TPDContainer* container = CurrentPage()->FindContainerAt(rect.Left, rect.Top);
  if (container == nullptr) container = CurrentPage();
  TPDRect local = Moved(rect, -container->GetAbsLeft(), -container->GetAbsTop());
  if (!container->CanPlace(cls, local, nullptr)) return false;

  TPDObject* object = nullptr;
  if (cls == TPDBand::StaticClass()) {
    const TPDBandType type =
        !pick.empty() && pickIsDataSet ? btMasterData : TfmPDBandTypes::ChooseBandType(dialogs_, container);
    if (type == btNone) return false;
    auto* band = new TPDBand(container);
    band->SetBandType(type);
    if (!pick.empty() && pickIsDataSet)
      band->SetDataSetName(pick);
    else if (type == btMasterData)
      band->SetDataSetName(Translate("Virtual") + "[1]");
    else if (auto* outer = ObjectAs<TPDBand>(container))
      band->SetDataSetName(outer->DataSetName());
    object = band;
  } else {
    auto* memo = new TPDMemo(container);
    if (!pick.empty()) {
      memo->Content()->SetText(session_.Translator().TextToUser(memo, "[" + pick + "]"));
      {
        ++Report().RenamingMode;
        ScopeExit lower([this] { --Report().RenamingMode; });
        memo->SetName(MemoName(pick));
      }
      memo->AltLang = pick.rfind("Alt", 0) == 0;
      const int32_t wanted = int32_t(pick.size()) + 2;
      if (local.Right - local.Left < wanted) {
        local.Right = local.Left + wanted;
        while (local.Right >= local.Left && container->Overlaps(cls, local, memo)) --local.Right;
        rect.Right = local.Right + container->GetAbsLeft();
      }
    }
    object = memo;
  }
  object->SetBoundsRect(rect);
  SetCreateMode(cmEdit);
  inspector_.SetPick("");
  SelectObject(object);
  modified_ = true;
  return true;
}

bool TMaketDesign::CanDelete() const {
  return !readOnly_ && (ObjectAs<TPDBand>(selected_) != nullptr || ObjectAs<TPDMemo>(selected_) != nullptr);
}

void TMaketDesign::DeleteObject(TPDObject* object) {
  if (readOnly_ || object == nullptr || ObjectAs<TPDDocument>(object) != nullptr) return;
  if (!dialogs_.AskYesNo(Format(Translate("Are you sure you want to delete item \"%s\"?"), {TVarRec(object->Name())})))
    return;
  TPDContainer* parent = object->Parent();
  selected_ = nullptr;
  SelectObject(parent);
  if (parent) parent->RemoveChild(object);
  inspector_.Inspect(parent);
  delete object;
  view_.SetSelectedObject(parent);
  modified_ = true;
}

// --- clipboard

bool TMaketDesign::CanCopy() const { return selected_ != nullptr && ObjectAs<TPDDocument>(selected_) == nullptr; }

std::string TMaketDesign::Copy() const {
  if (!CanCopy()) return {};
  return std::string(kPDObjectSignature) + SaveComponentToString(selected_, nullptr, true);
}

std::string TMaketDesign::Cut() {
  if (readOnly_ || !CanCopy()) return {};
  std::string block = Copy();
  DeleteObject(selected_);
  return block;
}

bool TMaketDesign::CanPaste(bool clipboardHasBlock) const {
  return !readOnly_ && clipboardHasBlock && ObjectAs<TPDMemo>(selected_) == nullptr;
}

bool TMaketDesign::Paste(const std::string& block) {
  if (readOnly_ || CurrentPage() == nullptr) return false;
  if (block.size() <= kPDObjectSignature.size() || block.compare(0, kPDObjectSignature.size(), kPDObjectSignature))
    return false;
  const std::string_view binary = std::string_view(block).substr(kPDObjectSignature.size());
  const TClass cls = PastedClass(binary);
  if (cls == nullptr) return false;

  // The copied bounds, read into a scratch report so nothing here changes.
  TPDRect rect;
  try {
    TPDReport scratch;
    TPDDocument* scratchPage = scratch.AddPage();
    auto* probe = static_cast<TPDObject*>(cls->CreateOwned(scratchPage));
    ReadInto(probe, binary);
    rect = {probe->GetLeft(), probe->GetTop(), probe->GetLeft() + probe->GetLayoutWidth(),
            probe->GetTop() + probe->GetLayoutHeight()};
  } catch (const Exception&) {
    return false;
  }

  TPDBand* band = GetObjectBand(selected_);
  TPDContainer* target = band ? static_cast<TPDContainer*>(band) : CurrentPage();
  if (cls->InheritsFrom(TPDBand::StaticClass())) {
    TPDBandType type = btNone;
    {
      TPDReport scratch;
      auto* probe = static_cast<TPDBand*>(cls->CreateOwned(scratch.AddPage()));
      ReadInto(probe, binary);
      type = probe->BandType();
    }
    if (!BandTypeAllowed(type, target, GetUsedBandTypes(Report()))) return false;
  }
  while (!target->CanPlace(cls, rect, nullptr)) {
    if (rect.Top <= 1) return false;
    rect = Moved(rect, 0, -1);
  }

  auto* object = static_cast<TPDObject*>(cls->CreateOwned(target));
  {
    ++Report().RenamingMode;
    ScopeExit lower([this] { --Report().RenamingMode; });
    try {
      ReadInto(object, binary);
    } catch (const Exception&) {
      delete object;
      return false;
    }
  }
  object->SetParent(target);
  object->StoreLeft(rect.Left + 1);
  object->StoreTop(rect.Top);
  inspector_.Inspect(selected_);
  view_.RedrawAll();
  modified_ = true;
  return true;
}

// --- alignment and shortcuts

bool TMaketDesign::AlignmentDown(TAlignment alignment) const {
  auto* memo = ObjectAs<TPDMemo>(selected_);
  return memo != nullptr && !readOnly_ && memo->Alignment == alignment;
}

void TMaketDesign::SetAlignment(TAlignment alignment) {
  auto* memo = ObjectAs<TPDMemo>(selected_);
  if (memo == nullptr || readOnly_) return;
  memo->Alignment = alignment;
  inspector_.Inspect(memo);
  view_.RedrawAll();
  modified_ = true;
}

const char* TMaketDesign::ShortcutProperty(TPDShortcut shortcut) {
  static const char* const names[] = {"DataSetName", "Category", "Filter", "SortKeys",    "Script",    "Content",
                                      "GroupFields", "Format",   "IVars",  "UnionTables", "RepParams", "CalcFields"};
  return names[int(shortcut)];
}

const char* TMaketDesign::ShortcutCaption(TPDShortcut shortcut) {
  static const char* const captions[] = {"DataSet name", "Category",     "Filter",     "Sort keys",
                                         "Script",       "Content",      "Group",      "Format",
                                         "Variables",    "Union Tables", "Parameters", "Computable fields"};
  return captions[int(shortcut)];
}

TPDShortcutState TMaketDesign::ShortcutState(TPDShortcut shortcut) const {
  auto* band = ObjectAs<TPDBand>(selected_);
  auto* memo = ObjectAs<TPDMemo>(selected_);
  auto* page = ObjectAs<TPDDocument>(selected_);
  const bool dataBand = band != nullptr && HasNonVirtualDataSet(band);
  TPDShortcutState state;
  switch (shortcut) {
    case TPDShortcut::DataSetName:
      state = {band != nullptr, band && !band->DataSetName().empty()};
      break;
    case TPDShortcut::GroupFields:
      state = {band != nullptr, band && !band->GroupFields.empty()};
      break;
    case TPDShortcut::Category:
      state = {dataBand, dataBand && !band->Category.empty()};
      break;
    case TPDShortcut::Filter:
      state = {dataBand, dataBand && !band->Filter.empty()};
      break;
    case TPDShortcut::SortKeys:
      state = {dataBand, dataBand && !band->SortKeys.empty()};
      break;
    case TPDShortcut::CalcFields:
      state = {dataBand, dataBand && band->CalcFields()->Count() > 0};
      break;
    case TPDShortcut::Script:
      state = {true, selected_ && selected_->Script()->Count() > 0};
      break;
    case TPDShortcut::Content:
      state = {memo != nullptr, memo && memo->Content()->Count() > 0};
      break;
    case TPDShortcut::Format:
      state = {memo != nullptr, memo && !memo->Format.empty()};
      break;
    case TPDShortcut::Variables:
      state = {page != nullptr, page && page->IVars() && page->IVars()->Count() > 0};
      break;
    case TPDShortcut::UnionTables:
      state = {page != nullptr, page && page->UnionTables() && page->UnionTables()->Count() > 0};
      break;
    case TPDShortcut::RepParams:
      state = {page != nullptr, page && page->RepParams() && page->RepParams()->Count() > 0};
      break;
  }
  return state;
}

// --- files, names, OK

void TMaketDesign::ExportTo(const std::string& fileName) {
  session_.Translator().ReportToSystem();
  ScopeExit back([this] { session_.Translator().ReportToUser(); });
  Report().SaveToFile(fileName);
}

void TMaketDesign::ImportFrom(const std::string& fileName) {
  if (readOnly_) return;
  selected_ = nullptr;
  inspector_.Inspect(nullptr);
  view_.SetContainer(nullptr);
  Report().LoadFromFile(fileName);
  session_.Translator().ReportToUser();
  ResetView();
}

bool TMaketDesign::SystemNames() const { return ShowSystemNames(); }

void TMaketDesign::SetSystemNames(bool on) {
  if (on == ShowSystemNames()) return;
  ShowSystemNames() = on;
  if (on)
    session_.Translator().ReportToSystem();
  else
    session_.Translator().ReportToUser();
  view_.RedrawAll();
  inspector_.RebuildAssistant();
  inspector_.Refresh(false);
}

void TMaketDesign::Preview() {
  if (Report().GetPageCount() == 0) return;
  const bool systemNames = ShowSystemNames();
  if (!systemNames) session_.Translator().ReportToSystem();
  ScopeExit back([this, systemNames] {
    if (!systemNames) session_.Translator().ReportToUser();
  });
  PreviewReport(Report());
}

void TMaketDesign::TrialRun() {
  TPDDocument* page = CurrentPage();
  ScopeExit restore([this, page] { Report().SetCurrentDocument(page); });
  TPDReport scratch;
  scratch.Printer()->MainCharset = Report().Printer()->MainCharset;
  scratch.Printer()->AltCharset = Report().Printer()->AltCharset;
  scratch.SetDataSource(Report().DataSource());
  ScopeExit unbind([&scratch] {
    scratch.SetDataSource(nullptr);
    ReleaseTranslateManager(scratch);
  });
  scratch.LoadFromString(session_.SystemText());
  scratch.Prepare();
}

std::string TMaketDesign::ChangedText() {
  if (readOnly_) return {};
  std::string text = session_.SystemText();
  // An unchanged layout leaves the item as it was.
  if (text == session_.OriginalText() || text == session_.LoadedText()) return {};
  return text;
}

void TMaketDesign::InspectorValueChanged() {
  if (guard_) return;
  view_.RedrawAll();
  modified_ = true;
}

bool TMaketDesign::PanelChecked(TPanel panel) const {
  return panels_[panel] && (!readOnly_ || (panel != pnFile && panel != pnEdit));
}

}  // namespace vq
