#include "designers/graphlayout/graphmaketed.h"

#include <QApplication>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "designers/graphlayout/graphmaketview.h"
#include "designers/printlayout/pddesign.h"
#include "designers/printlayout/pddimattrs.h"
#include "domain/periphery/receipts.h"
#include "inspector/domainrows/designeditors.h"
#include "inspector/domainrows/dialogeditors.h"
#include "kernel/programcontext.h"
#include "kernel/taskkernel.h"
#include "print/data/receiptds.h"
#include "print/data/vq7ds.h"
#include "print/docsql/docsqldataset.h"
#include "print/graph/graphfuncs.h"
#include "print/graph/pddatatable.h"
#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdtrans.h"
#include "print/pdvalues.h"
#include "print/qt/graphmaket.h"
#include "print/qt/graphpreview.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// The data text's stream version, as the SQL objects read it.
constexpr int32_t kDataTextVersion = 2;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::vector<std::string> SplitMemoLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string JoinMemoLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

// A memo block of the stored text and the band it lies on.
struct TMemoBlock {
  int ObjectLine = -1, EndLine = -1, TextLine = -1;
  int BandKind = -1;
  std::string BandDataSet{};
};

// The memos of a document's text, found line by line as the text nests
// (report, page, band, object), whatever order its properties come in.
std::vector<TMemoBlock> MemoBlocks(const std::vector<std::string>& lines) {
  std::vector<TMemoBlock> memos;
  std::vector<std::string> classes;
  size_t bandFirst = 0;
  int bandKind = graphband::kMasterData;
  std::string bandDataSet;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    const std::string line = Trim(lines[size_t(i)]);
    if (line.rfind("object ", 0) == 0) {
      const size_t colon = line.find(':');
      const std::string cls = colon == std::string::npos ? std::string() : Trim(line.substr(colon + 1));
      classes.push_back(cls);
      if (classes.size() == 3) {
        bandFirst = memos.size();
        bandKind = graphband::kMasterData;
        bandDataSet.clear();
      }
      if (classes.size() == 4 && cls == "TGraphMemo") memos.push_back({.ObjectLine = i});
      continue;
    }
    if (line == "end") {
      if (classes.size() == 4 && classes.back() == "TGraphMemo" && !memos.empty()) memos.back().EndLine = i;
      if (classes.size() == 3)
        for (size_t k = bandFirst; k < memos.size(); ++k) {
          memos[k].BandKind = bandKind;
          memos[k].BandDataSet = bandDataSet;
        }
      if (!classes.empty()) classes.pop_back();
      continue;
    }
    const size_t eq = line.find(" = ");
    if (eq == std::string::npos) continue;
    const std::string name = line.substr(0, eq), value = line.substr(eq + 3);
    try {
      if (classes.size() == 3 && name == "Kind") bandKind = std::stoi(value);
      if (classes.size() == 3 && name == "DataSet") bandDataSet = GraphUnquotedText(value);
    } catch (const std::exception&) {
      // A band property the document would refuse: the band is no data band here.
      bandKind = -1;
    }
    if (classes.size() == 4 && classes.back() == "TGraphMemo" && name == "Text" && !memos.empty())
      memos.back().TextLine = i;
  }
  return memos;
}

bool IsDataBand(int kind) { return kind == graphband::kMasterData || kind == graphband::kDetailData; }

int32_t LeadingInt(const std::string& text) {
  int32_t value = 0;
  return TryStrToInt(Trim(text), value) ? value : 0;
}

}  // namespace

TdmGraphMaket::TdmGraphMaket(const TMaketOpening& opening, TUserDialogs& dialogs)
    : dialogs_(dialogs), maketName_(opening.MaketName), pdReport_(std::make_unique<TPDReport>()) {
  RegisterLayoutClasses();
  RegisterPDDataClasses();
  RegisterReceiptDataSources();
  RegisterDocSQLDataSet();
  ScopeFail release([this] {
    pdReport_->SetDataSource(nullptr);
    ReleaseTranslateManager(*pdReport_);
  });
  PrepareData(opening);
  pdReport_->MaketName = maketName_;
  translator_ = GetMaketTranslateManager(*pdReport_, 0);
  ShowSystemNames() = false;
  ClearMaketTranslationCaches();

  TGraphReport report;
  const std::string stored = opening.ReadText ? opening.ReadText() : std::string();
  if (stored.empty())
    report.AddPage();
  else
    report.LoadFromText(stored);
  for (TfrxVQ7DocSQLDataSet* query : DocSQLDataSets(report)) {
    TfrxVQ7DocSQLDataSource::Register(query->TablesGUID(), dataText_);
    query->LoadTables();
  }
  ConvertMemos(report, true);
  opened_ = text_ = report.SaveToText();
}

TdmGraphMaket::~TdmGraphMaket() {
  tables_.clear();
  pdReport_->SetDataSource(nullptr);
  ReleaseTranslateManager(*pdReport_);
  translator_.reset();
  pdReport_.reset();
  source_.reset();
}

void TdmGraphMaket::PrepareData(const TMaketOpening& opening) {
  const bool cursor = qApp != nullptr;
  if (cursor) QApplication::setOverrideCursor(Qt::WaitCursor);
  ScopeExit restore([cursor] {
    if (cursor) QApplication::restoreOverrideCursor();
  });
  const std::string& className = opening.DataSourceName;
  if (className.empty()) ProcessErrorDescr(eMaketNoDataSourceName, {TVarRec(opening.DocumentName)});
  TClass cls = GetClass(className);
  if (!cls || !cls->InheritsFrom(TPDDataSource::StaticClass()) || !cls->CanCreateOwned())
    ProcessErrorDescr(eMaketWrongDataSource, {TVarRec(maketName_), TVarRec(className)});
  const bool fromServer = cls->InheritsFrom(TReportDataSource::StaticClass());
  std::string serverText;
  try {
    source_.reset(static_cast<TPDDataSource*>(cls->CreateOwned(nullptr)));
    pdReport_->SetDataSource(source_.get());
    if (fromServer) {
      serverText = opening.BuildOnServer ? opening.BuildOnServer() : std::string();
    } else {
      const auto sampleFailed = [&](const Exception& e) {
        ProcessErrorDescr(eMaketSampleDataFailed, {TVarRec(className), TVarRec(e.Message())});
      };
      try {
        if (auto* own = ObjectAs<Tvq7PDDataSource>(source_.get())) {
          own->Document = opening.DocumentIdent;
          own->DefineDataSets();
          // Sample rows that cannot be made are logged; the datasets stay, so
          // the layout's fields and SQL objects still have their tables.
          try {
            own->MakeSampleData();
          } catch (const TTaskTerminate&) {
            throw;
          } catch (const Exception& e) {
            sampleFailed(e);
          }
          // Graphic layouts reach linked items through the "_Ident" companions.
          own->AddIdentFields();
        } else {
          source_->DefineDataSets();
        }
        dataText_ = source_->SaveToString(kDataTextVersion);
      } catch (const TTaskTerminate&) {
        throw;
      } catch (const Exception& e) {
        sampleFailed(e);
      }
    }
  } catch (const TTaskTerminate&) {
    throw;
  } catch (const Exception& e) {
    ProcessErrorDescr(eMaketDataSourceFailed, {TVarRec(maketName_), TVarRec(className), TVarRec(e.Message())});
  }
  if (fromServer) {
    if (serverText.empty()) ProcessErrorDescr(eNoDataSource, {TVarRec(opening.DocumentName)});
    try {
      source_->LoadFromString(serverText, kDataTextVersion);
    } catch (const TTaskTerminate&) {
      throw;
    } catch (const Exception& e) {
      ProcessErrorDescr(eMaketDataSourceFailed, {TVarRec(maketName_), TVarRec(className), TVarRec(e.Message())});
    }
    dataText_ = serverText;
  }
  for (int i = 0; i < source_->GetDataSetCount(); ++i) {
    TPDDataSet* dataSet = source_->GetDataSet(i);
    if (!dataSet) continue;
    tables_.push_back(std::make_unique<TPDDataTable>());
    tables_.back()->SetPDDataSet(dataSet);
  }
}

std::vector<TGraphMaketDataNode> TdmGraphMaket::DataTree() const {
  std::vector<TGraphMaketDataNode> nodes;
  for (const auto& table : tables_) {
    TPDDataSet* dataSet = table->PDDataSet();
    TGraphMaketDataNode node{dataSet->Name(), GetDataSetDisplayName(*dataSet), {}};
    for (int k = 0; k < dataSet->GetFieldCount(); ++k)
      node.Fields.push_back(GetFieldDefDisplayName(*dataSet->FieldDefs()->GetFieldDef(k)));
    nodes.push_back(std::move(node));
  }
  return nodes;
}

void TdmGraphMaket::ConvertMemos(TGraphReport& report, bool toUser) const {
  auto convert = [&](const std::string& text) {
    return toUser ? translator_->TextToUser(nullptr, text) : translator_->TextToSystem(nullptr, text);
  };
  for (const auto& page : report.Pages)
    for (const auto& band : page->Bands)
      for (const auto& object : band->Objects) {
        auto* memo = dynamic_cast<TGraphMemo*>(object.get());
        if (!memo) continue;
        // A text that converts differently a second time is ambiguous and stays.
        const std::string t1 = convert(memo->Text);
        if (convert(t1) == t1) memo->Text = t1;
      }
}

std::string TdmGraphMaket::SystemText() const {
  TGraphReport report;
  report.LoadFromText(text_);
  ConvertMemos(report, false);
  return report.SaveToText();
}

std::optional<TGraphMaketMemoAt> TdmGraphMaket::DataMemoAt(int line) const {
  for (const TMemoBlock& memo : MemoBlocks(SplitMemoLines(text_))) {
    if (line < memo.ObjectLine || line > memo.EndLine) continue;
    if (!IsDataBand(memo.BandKind) || memo.BandDataSet.empty()) return std::nullopt;
    return TGraphMaketMemoAt{memo.BandDataSet, memo.ObjectLine, memo.TextLine};
  }
  return std::nullopt;
}

bool TdmGraphMaket::AppendAttribute(const TGraphMaketMemoAt& memo, const std::string& attribute) {
  const std::string insertion = translator_->TextToUser(nullptr, "[" + attribute + "]");
  if (insertion == "[]") return false;
  std::vector<std::string> lines = SplitMemoLines(text_);
  if (memo.ObjectLine < 0 || memo.ObjectLine >= static_cast<int>(lines.size())) return false;
  if (memo.TextLine >= 0 && memo.TextLine < static_cast<int>(lines.size())) {
    std::string& line = lines[size_t(memo.TextLine)];
    const size_t eq = line.find(" = ");
    if (eq == std::string::npos) return false;
    line = line.substr(0, eq + 3) + GraphQuotedText(GraphUnquotedText(Trim(line.substr(eq + 3))) + insertion);
  } else {
    const std::string& objectLine = lines[size_t(memo.ObjectLine)];
    const std::string indent = objectLine.substr(0, objectLine.find_first_not_of(' ')) + "  ";
    lines.insert(lines.begin() + memo.ObjectLine + 1, indent + "Text = " + GraphQuotedText(insertion));
  }
  text_ = JoinMemoLines(lines);
  return true;
}

bool TdmGraphMaket::PickAttribute(int line) {
  const std::optional<TGraphMaketMemoAt> memo = DataMemoAt(line);
  if (!memo) return false;
  // The picker reads the band's dataset from a band of the print-document report.
  auto* band = new TPDBand(pdReport_.get());
  ScopeExit free([band] { band->Free(); });
  band->SetDataSetName(memo->DataSet);
  const std::string attribute = TfmPDDimAttrs::PickAttribute(dialogs_, pdReport_.get(), band, true);
  if (attribute.empty()) return false;
  return AppendAttribute(*memo, attribute);
}

bool TdmGraphMaket::ResolveVariable(const std::string& name, TGraphValue& value) const {
  std::string t = translator_->TextToSystem(nullptr, "[" + name + "]");
  std::erase(t, '[');
  std::erase(t, ']');
  const size_t first = t.find('.');
  if (first == std::string::npos) return false;
  const size_t second = t.find('.', first + 1);
  const std::string dataSetName = t.substr(0, first);
  const std::string companion =
      t.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1) + "_Ident";
  TPDDataSet* dataSet = source_->DataSetByName(dataSetName);
  if (!dataSet) {
    for (int i = 0; i < source_->GetDataSetCount() && !dataSet; ++i)
      if (TPDDataSet* d = source_->GetDataSet(i); d && SameText(d->SystemName(), dataSetName)) dataSet = d;
  }
  if (!dataSet || !RefPropertyTextHook.IsSet()) return false;
  const int field = dataSet->FieldIndex(companion);
  if (field < 0 || dataSet->GetRecCount() == 0) return false;
  const std::string pair = VarToText(dataSet->GetValue(field));
  const size_t eq = pair.find('=');
  const int32_t collection = LeadingInt(pair.substr(0, eq));
  const int32_t ident = eq == std::string::npos ? 0 : LeadingInt(pair.substr(eq + 1));
  if (collection == 0) return false;
  std::string answer =
      RefPropertyTextHook(collection, ident, second == std::string::npos ? std::string() : t.substr(second + 1));
  // A wide answer comes marked; its text is the same in our strings.
  if (answer.rfind(kUtf8Bom, 0) == 0) answer.erase(0, kUtf8Bom.size());
  value = TGraphValue::Of(std::move(answer));
  return true;
}

void TdmGraphMaket::RegisterDataSets(TGraphReport& report, std::vector<std::unique_ptr<TPDGraphDataSet>>& owned) {
  RegisterSourceDataSets(report, *source_, owned);
  // SQL objects typed in since opening read the document's data too.
  PrepareDocSQLDataSets(report, dataText_);
}

std::unique_ptr<TGraphReport> TdmGraphMaket::Preview() {
  auto report = std::make_unique<TGraphReport>();
  report->LoadFromText(SystemText());
  std::vector<std::unique_ptr<TPDGraphDataSet>> owned;
  ScopeExit clear([&report] {
    report->OnGetValue = nullptr;
    report->ClearDataSets();
  });
  RegisterDataSets(*report, owned);
  report->OnGetValue = [this](const std::string& name, TGraphValue& value) {
    if (ResolveVariable(name, value)) return true;
    std::string answer;
    if (!GraphGetVariable(name, maketName_, 1, answer)) return false;
    value = TGraphValue::Of(answer);
    return true;
  };
  report->PrepareReport();
  return report;
}

bool ShowGraphMaketEditor(TfmGraphMaket* form) { return form->RunModal(); }

void ShowGraphMaketPreview(const TGraphReport* report) { ShowGraphPreview(*report); }

namespace {

bool StoreMaketText(TMaket& maket, const std::string& before, const std::string& text, TUserDialogs& dialogs) {
  // Inside the caller's edit the item waits for the caller's post.
  const bool ownEdit = !maket.IsEditing();
  try {
    if (ownEdit) maket.BeginEdit();
    ScopeFail cancel([&maket, ownEdit] {
      if (ownEdit) maket.Cancel();
    });
    // The blob is written at once, not with the post: a refused post puts
    // the text it replaced back.
    ScopeFail restore([&maket, &before] {
      try {
        maket.SetMaketText(before);
      } catch (...) {
        // Already failing: the first error is the one the user sees.
      }
    });
    maket.SetMaketText(text);
    if (ownEdit) maket.Post();
    return true;
  } catch (const TTaskTerminate&) {
    throw;
  } catch (const Exception& e) {
    dialogs.ShowMessage(TMessageKind::Error, e.Message());
    return false;
  }
}

}  // namespace

bool EditGraphMaket(TMaket* maket, TUserDialogs& dialogs) {
  if (maket == nullptr) return false;
  // The reference functions answer while the layout is open.
  std::optional<TReportDataScope> referenceData;
  if (auto callbacks = ReportDataCallbacksHook(maket->GetName())) referenceData.emplace(std::move(*callbacks));
  TdmGraphMaket module(MaketOpeningOf(*maket), dialogs);
  TfmGraphMaket form(module);
  form.setWindowTitle(QString::fromStdString(Format(Translate("Graphic layout: \"%s\""), {maket->GetName()})));
  const bool ok = dialogs.RunModal(&ShowGraphMaketEditor, &form);
  referenceData.reset();
  if (!ok || !module.Modified()) return false;
  const std::string text = module.SystemText();
  const std::string before = maket->GetMaketText();
  if (text == before) return false;
  return StoreMaketText(*maket, before, text, dialogs);
}

void InstallGraphMaketEditor() {
  RegisterDocSQLDataSet();
  EditGraphMaketLayoutHook.Set(&EditGraphMaket);
}

}  // namespace vq
