#include "olap/report/vqolapreport.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/system/rpc.h"
#include "core/system/servercalls.h"
#include "core/system/tasks.h"
#include "core/text/charsets.h"
#include "core/text/codepagetables.h"
#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "core/text/utf8.h"
#include "core/values/varrecut.h"
#include "domain/meta/enumcaptions.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapfields.h"
#include "domain/olap/olapitems.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "domain/staff/manuser.h"
#include "domain/stations/stations.h"
#include "kernel/programcontext.h"
#include "olap/cube/cryptstream.h"
#include "olap/cube/cubebuilder.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubefile.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/memorytable.h"
#include "olap/filters/filteritems.h"
#include "olap/filters/refcubedim.h"
#include "olap/filters/reffilteritems.h"
#include "olap/filters/reportfiltersettings.h"
#include "olap/report/olapcommands.h"
#include "olap/report/olaprepprm.h"
#include "olap/sql/reportcalls.h"
#include "refedit/wait/waitservices.h"
#include "refedit/window/editoptions.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "rtl/clock.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/workfiles.h"
#include "ui/propstore.h"
#include "ui/smalldlgs.h"

namespace vq {

tErrorDescr eOlapFieldNotInCube{.Code = 5081,
                                .Raise = 0,
                                .NoLastError = 1,
                                .Format = "Can`t find dimension or fact for field '%s' in Cube '%s' structure"};
tErrorDescr eOlapNoDataToShow{
    .Code = 7037, .Raise = 1, .NoLastError = 1, .Format = "No data to show or cube \"%s\" (%d) must be recalculated"};
tErrorDescr eOlapFieldNotInSlice{
    .Code = 627, .Raise = 1, .NoLastError = 1, .Format = "Field \"%s\" is not found in olap slice."};
tErrorDescr eOlapCashServerUnknown{
    .Code = 5065, .Raise = 1, .NoLastError = 1, .Format = "Cash server with Network ID \"%s\" not found"};
tErrorDescr eOlapVideoFieldsNeeded{.Code = 7007,
                                   .Raise = 1,
                                   .NoLastError = 1,
                                   .Format = "Fields of type (%s) or (%s + %s) are requried to play video"};

namespace {

constexpr int32_t kCubeCallTimeOut = 300000;
constexpr int32_t kRemoteFailureCode = 217;
constexpr size_t kReportTitleLength = 100;
constexpr int32_t kParamExportDialog = 306;
constexpr int32_t kParamDataCharset = 82;
constexpr const char* kLoadingCubeText = "Loading cube data ...";

// The hourglass for the scope, when there is a GUI to show it.
class THourglass {
 public:
  THourglass() : on_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (on_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~THourglass() {
    if (on_) QGuiApplication::restoreOverrideCursor();
  }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;

 private:
  bool on_;
};

// The remote call's answers as texts; a failed call raises the reference
// exception built from the remote error.
std::vector<std::string> CallCubeServer(TServerCalls& calls, const std::string& server, int32_t cube, int32_t mode) {
  TRPCResults results;
  try {
    calls.CallChecked(server, "RPCLoadCube2MemTbl", {TVarRec(cube), TVarRec(mode)}, results, kCubeCallTimeOut);
  } catch (const EReferentException&) {
    throw;
  } catch (const ERPCRunCdeclException&) {
    throw EReferentException(server);
  }
  std::vector<std::string> texts;
  for (int i = 0; i < int(results.size()); ++i) texts.push_back(GetConstArgStr(results, i, ""));
  return texts;
}

std::string ServerNetName(TVQReportServer* server) { return server != nullptr ? server->FNetworkName.Value() : ""; }

// "###,###.00" with the locale's separator and currency decimals.
std::string DefaultFactFormat() {
  char separator = FormatSettings().ThousandSeparator;
  if (separator == '#' || separator == '.' || separator == '0') separator = ' ';
  return "###" + std::string(1, separator) + "###." + std::string(FormatSettings().CurrencyDecimals, '0');
}

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + size_t(extra) >= text.size() + (extra == 0 ? 1 : 0)) return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(text[i + size_t(k)]) >> 6) != 2) return false;
    i += size_t(extra) + 1;
  }
  return true;
}

// A cell's content: 8-bit text of the code page becomes UTF-8, entities
// ("&...;") stay as they are. Text that is UTF-8 already is kept: our own
// exports write UTF-8, and converting those again would garble them.
std::string ReencodeCell(const std::string& content, int codePage) {
  if (IsValidUtf8(content)) return content;
  const SingleByteTable* table = SingleByteCodePage(codePage);
  if (table == nullptr) return content;
  std::string out;
  size_t i = 0;
  while (i < content.size()) {
    if (content[i] == '&') {
      const size_t end = content.find(';', i);
      const size_t stop = end == std::string::npos ? content.size() : end + 1;
      out.append(content, i, stop - i);
      i = stop;
      continue;
    }
    const char16_t wide = table->ToWide[static_cast<unsigned char>(content[i])];
    out += WideToStandardUtf8(std::u16string_view(&wide, 1));
    ++i;
  }
  return out;
}

// The code page of the data language in use, in which the engine wrote
// the cells; the system's when that language names none we know.
int DataCodePage() {
  const int charset = GetDataLangCharset();
  if (charset == 0) return SystemCodePage();
  try {
    return int(CharsetToCodePage(charset));
  } catch (const std::exception&) {
    return SystemCodePage();
  }
}

std::string FixHtmlLine(const std::string& line, int codePage) {
  const std::string upper = UpperCase(line);
  const size_t open = upper.find("<TD");
  if (open != std::string::npos) {
    const size_t contentStart = upper.find('>', open);
    const size_t close = contentStart == std::string::npos ? std::string::npos : upper.find("</TD>", contentStart);
    if (close != std::string::npos) {
      const std::string content = line.substr(contentStart + 1, close - contentStart - 1);
      return line.substr(0, contentStart + 1) + ReencodeCell(content, codePage) + line.substr(close);
    }
  }
  if (upper.rfind("<META", 0) == 0) {
    const size_t charset = upper.find("CHARSET=");
    if (charset != std::string::npos) {
      const size_t from = charset + 8;
      const size_t quote = line.find('"', from);
      const size_t to = quote == std::string::npos ? line.size() : quote;
      return line.substr(0, from) + "UTF-8" + line.substr(to);
    }
  }
  return line;
}

}  // namespace

TOlapWindowSettings& OlapWindowSettings() {
  static TOlapWindowSettings settings;
  return settings;
}

const char* SliceFieldName(TSliceField field) {
  static const char* const names[sfCount] = {"CHECKNUM", "ORDERNAME", "INVOICENUM", "SHIFTNUM", "SHIFTDATE"};
  return names[field];
}

bool SliceNamesReceipt(const TSliceDim (&slice)[sfCount]) {
  auto has = [&slice](TSliceField f) {
    const std::string& v = slice[f].Value;
    return !v.empty() && !(f == sfCheckNum && v == "0");
  };
  // The first of the fields that counts names the missing one; none: nothing to show.
  auto raiseFirst = [&slice](std::initializer_list<TSliceField> order) {
    for (TSliceField f : order)
      if (slice[f].Counts) ProcessErrorDescr(eOlapFieldNotInSlice, {TVarRec(slice[f].Caption)});
    return false;
  };
  if (!has(sfCheckNum) && !has(sfOrderName) && !has(sfInvoiceNum))
    return raiseFirst({sfOrderName, sfCheckNum, sfInvoiceNum});
  if (!has(sfCheckNum) && !has(sfInvoiceNum) && !has(sfShiftNum) && !has(sfShiftDate))
    return raiseFirst({sfShiftDate, sfShiftNum});
  return true;
}

std::string OlapVideoTag(int32_t cashServer, TDateTime moment, int32_t& remainingSeconds) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  // Rounded to the millisecond first: a stored moment is rarely an exact double.
  const double rounded = std::round(double(moment) * 86400000.0) / 86400000.0;
  DecodeDateTime(TDateTime(rounded), year, month, day, hour, minute, second, msec);
  remainingSeconds = second;
  const std::string stamp = Format("%.4d%.2d%.2d%.2d%.2d%.2d", {year, month, day, hour, minute, 0});
  return Format("%d_%s", {cashServer, stamp});
}

bool FixExportedHtml(const std::string& fileName, int codePage) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  in.close();
  const std::string text = buffer.str();
  std::string out;
  bool changed = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool lastLine = end == std::string::npos;
    if (lastLine) end = text.size();
    std::string line = text.substr(start, end - start);
    const bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.pop_back();
    const std::string fixed = FixHtmlLine(line, codePage);
    changed = changed || fixed != line;
    out += fixed;
    if (cr) out += '\r';
    if (!lastLine) out += '\n';
    start = end + 1;
  }
  if (!changed) return false;
  WriteFileDurably(fileName, out);
  return true;
}

// --- the controller

TvqOLAPReport::TvqOLAPReport(const TOlapReportContext& context, int32_t serverIdent) : TOlapReport(context, nullptr) {
  if (TReferentCollection* servers = CollectionByRefNo(kReportServersRefNo))
    server_ = servers->Find<TVQReportServer>(serverIdent);
  FNeedSaveFilters = true;
  RecreateCubeStruct();
  OnFormCreate = [this](TObject*) { AddWindowButtons(); };
  OnFactValueDblClick = [this](TObject*) { RunAction(1); };
}

namespace {

// The shared form that is never shown: its bounds carry a cube window's
// placement to and from "user.ini" through its store, under the report's
// ident as name prefix.
class TvqOlapForm : public TComponent, public IFormPlacement {
 public:
  TvqOlapForm() {
    SetName("vqOlapForm");
    store_ = new TvqPropertiesStore(this);
    store_->SetActive(false);
  }
  TvqPropertiesStore& Store() { return *store_; }
  TWindowPlacementRec Bounds() const { return bounds_; }
  void SetBounds(const TWindowPlacementRec& bounds) { bounds_ = bounds; }

  bool HasWindowHandle() const override { return true; }
  bool IsMainForm() const override { return false; }
  bool IsMdiChild() const override { return false; }
  bool IsMdiFrame() const override { return false; }
  bool IsVisible() const override { return false; }
  bool IsSizeable() const override { return true; }
  bool HasDefaultPosition() const override { return false; }
  bool IsCentered() const override { return false; }
  void SetDesignedPosition() override {}
  TFormWindowState WindowState() const override { return TFormWindowState::Normal; }
  void SetWindowState(TFormWindowState) override {}
  TWindowPlacementRec GetPlacement() const override { return bounds_; }
  void SetPlacement(const TWindowPlacementRec& placement) override { bounds_ = placement; }
  int ScreenPixelsPerInch() const override { return 96; }
  int ScreenWidth() const override {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().width() : 1 << 16;
  }
  int ScreenHeight() const override {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().height() : 1 << 16;
  }
  bool ApplicationMinimized() const override { return false; }
  void MinimizeApplication() override {}
  void UpdateNow() override {}

 private:
  TvqPropertiesStore* store_;
  // The bounds at creation: left 311, top 184, 400 x 300.
  TWindowPlacementRec bounds_{.Left = 311, .Top = 184, .Right = 711, .Bottom = 484};
};

TvqOlapForm& SharedOlapForm() {
  static TvqOlapForm form;
  return form;
}

}  // namespace

void TvqOLAPReport::RestoreWindowPlacement() {
  TvqOlapForm& form = SharedOlapForm();
  form.Store().SetStorageName(StoreBaseFolder() + "/user.ini");
  form.Store().NamePrefix = report_ != nullptr ? std::to_string(report_->GetIdent()) : std::string();
  // Every window restores its own report's placement, not only the first
  // window of the process.
  form.Store().SetActive(true);
  form.Store().Restore(true);
  const TWindowPlacementRec b = form.Bounds();
  MakeCubeCurrent();
  CubeEntries().SetCubeWindowPos(b.Left, b.Top, b.Right, b.Bottom);
  windowCreated_ = true;
}

void TvqOLAPReport::StoreWindowPlacement() {
  if (!windowCreated_ || !CubeLibraryLoaded() || CubeEntries().GetCubeWindowPos == nullptr) return;
  MakeCubeCurrent();
  int32_t rect[4] = {};
  CubeEntries().GetCubeWindowPos(rect);
  TvqOlapForm& form = SharedOlapForm();
  TWindowPlacementRec b = form.Bounds();
  b.Left = rect[0], b.Top = rect[1], b.Right = rect[2], b.Bottom = rect[3];
  form.SetBounds(b);
  form.Store().SetStorageName(StoreBaseFolder() + "/user.ini");
  form.Store().NamePrefix = report_ != nullptr ? std::to_string(report_->GetIdent()) : std::string();
  form.Store().Store();
  FlushSharedIniImage();
}

namespace {
constexpr int32_t kButtonSave = 101, kButtonClose = 102, kButtonVideo = 103;
constexpr int32_t kParamVideo = 215;
void WindowButtonClicked(void* data, int32_t id) { static_cast<TvqOLAPReport*>(data)->ButtonClicked(id); }
}  // namespace

std::string WindowButtonGlyph(int index) {
  static const QStyle::StandardPixmap kPictures[kGlyphCount] = {QStyle::SP_DialogSaveButton,
                                                                QStyle::SP_DialogDiscardButton, QStyle::SP_MediaPlay};
  if (index < 0 || index >= kGlyphCount || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
    return {};
  const QPixmap pixmap = QApplication::style()->standardIcon(kPictures[index]).pixmap(kGlyphSize, kGlyphSize);
  if (pixmap.isNull()) return {};
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  pixmap.toImage().scaled(kGlyphSize, kGlyphSize).save(&buffer, "PNG");
  return png.toStdString();
}

void TvqOLAPReport::SetWindowCaption() {
  std::string caption;
  if (report_ != nullptr) {
    caption = report_->GetItemName();
  } else if (TReferentCollection* cubes = CollectionByRefNo(kOlapCubesRefNo)) {
    if (auto* cube = cubes->Find<Tvq7OlapCube>(cubeIdent_)) caption = cube->GetItemName();
  }
  if (!caption.empty()) SetCubeCaptionWide(QString::fromStdString(caption).toStdU16String());
}

void TvqOLAPReport::SetWindowLook() {
  CubeEntries().SetGridColor("DataGridColor", 13393454);
  CubeEntries().SetGridColor("DimBkColor", 14410210);
  CubeEntries().SetGridColor("DimFilterBkColor", kCubeColorWindow);
  constexpr int32_t kBold = 1, kDefaultCharset = 1;
  SetCubeGridFont("DimTitleFont", "MS Sans Serif", 0, 8, kBold, kDefaultCharset);
  CubeEntries().SetGridColor("DimTitleBkColor", 15717318);
  CubeEntries().SetGridColor("DimTitleDragBkColor", 13003057);
  CubeEntries().SetGridColor("DimTitleInactiveBkColor", 12639424);
  TDictList& dictionaries = DictList();
  CubeEntries().SetCharset(dictionaries.GetDictCount() > 0
                               ? dictionaries.GetDictCharset(dictionaries.GetActiveDictIndex())
                               : kDefaultCharset);
  // The styles' fonts write data: the data language's charset.
  const int32_t dataCharset = GetDataLangCharset();
  for (const char* element : {"DefaultFont", "FormFont", "DataFont", "DimFilterFont", "DimFont", "DimTitleFont",
                              "GrandTotalFont", "HeadingFont", "TitleFont", "TotalFont"}) {
    TCubeFontStyle font;
    if (CubeFontStyleHook(std::string("stCubeDLL") + element, font))
      SetCubeGridFont(element, font.Name, font.Color, font.Size, font.Style, dataCharset);
  }
}

bool TvqOLAPReport::Idle() {
  TaskYieldIfDue();
  return false;
}

void TvqOLAPReport::AddWindowButtons() {
  if (GetParentWindow() == 0) RestoreWindowPlacement();
  MakeCubeCurrent();
  SetWindowLook();
  SetWindowCaption();
  auto add = [this](int32_t id, const std::string& caption, const std::string& hint, int glyph) {
    const std::string picture = WindowButtonGlyph(glyph);
    TMemoryStream icon;
    if (!picture.empty()) {
      icon.WriteBuffer(picture.data(), int64_t(picture.size()));
      icon.SetPosition(0);
    }
    AddCubeButton(id, TranslateText(0, hint), TranslateText(0, caption), picture.empty() ? nullptr : &icon,
                  &WindowButtonClicked, this);
  };
  if (!HideSaveButton) add(kButtonSave, "Save", "Save", kGlyphSave);
  if (GetParameterShortValue(kParamVideo, 0) != 0) add(kButtonVideo, "View &Video", "View Video", kGlyphVideo);
  if (!HideCloseButton) add(kButtonClose, "Close without saving", "Close without saving", kGlyphClose);
}

void TvqOLAPReport::ButtonClicked(int32_t id) {
  try {
    if (id == kButtonSave) SaveFromWindow();
    if (id == kButtonClose) {
      MakeCubeCurrent();
      CubeEntries().HideForm(1);
    }
    if (id == kButtonVideo) RunAction(2);
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    Dialogs().ShowMessage(TMessageKind::Error, e.Message());
  }
}

void TvqOLAPReport::SaveFromWindow() {
  MakeCubeCurrent();
  CubeEntries().HideForm(1);
  SyncFromCube();
  if (FNeedSaveFilters) PruneFilteredValues();
  TMemoryStream stream;
  SaveToStream(stream);
  StoreReportText(stream, false);
}

void OnReportDestroying() {
  if (!CubeLibraryLoaded() || CubeEntries().GetCubeCount == nullptr) return;
  int32_t count = 0;
  if (CubeEntries().GetCubeCount(&count) != 0)
    throw EOlapReportError("TvqOlapForm.OnReportDestroying: GetCubeCount failed");
  if (count == 0) UnloadCubeLibrary();
}

TvqOLAPReport::~TvqOLAPReport() {
  DropClientCubeFile();
  // The window's rectangle, while the base still holds the cube.
  try {
    if (GetParentWindow() == 0) StoreWindowPlacement();
  } catch (const std::exception&) {
    // A placement that cannot be kept is not worth a failed close.
  }
  // Posted: the base destructor drops this report's cube first. Only with
  // no cube left is the engine no longer needed: a cube still counted
  // belongs to another open window, which unloading would take away.
  if (QCoreApplication::instance() == nullptr) return;
  QTimer::singleShot(0, QCoreApplication::instance(), [] {
    // An exception must not leave the event loop: the failure shows as the
    // program's error box, as any failed message does (the report, and so
    // its dialogs, may be gone: the program's current ones show it).
    try {
      OnReportDestroying();
    } catch (const Exception& e) {
      ProgramDialogs().ShowMessage(TMessageKind::Error, e.Message());
    }
  });
}

TClass TvqOLAPReport::DimClass() { return tdVQ7CubeDim::StaticClass(); }

Tvq7OlapCube* TvqOLAPReport::GetCube() {
  TReferentCollection* cubes = CollectionByRefNo(kOlapCubesRefNo);
  auto* cube = cubes != nullptr ? cubes->Find<Tvq7OlapCube>(cubeIdent_) : nullptr;
  if (cube == nullptr) throw EOlapReportError(Format("Cube %d not found", {cubeIdent_}));
  return cube;
}

std::string TvqOLAPReport::CubeStructText(Tvq7OlapCube* cube) {
  if (cube->FCubePurpose != caReferencesData) return cube->GetBlobString("struct");
  const std::vector<std::string> answers = CallCubeServer(Context().Calls, ServerNetName(server_), cube->GetIdent(), 1);
  return answers.size() > 2 ? answers[2] : std::string();
}

void TvqOLAPReport::SetReport(Tvq7OlapReport* report) {
  if (report == report_) return;
  if (report == nullptr) {
    report_ = nullptr;
    return;
  }
  THourglass hourglass;
  report_ = report;
  cubeIdent_ = report->FCube;
  LoadFromString(report->GetLayout());
  FRepName = report->GetItemName();
  GetCubeStruct()->FCaption = FRepName;
  GetCubeStruct()->PutFileName(FRepName);
  TOLAPRepParams* params = GetRepParams();
  params->FUseSystemNames = report->FFlags.Contains(rfAutoTranslate);
  params->FReportTitle = report->FReportTitle.Value().empty() ? FRepName : report->GetReportTitle();
  params->FCharSet = TFontCharset(uint8_t(GetParameterShortValue(kParamDataCharset, 0)));
  TDictList& dictionaries = DictList();
  params->FUserObjCharSet = TFontCharset(
      uint8_t(dictionaries.GetDictCount() > 0 ? dictionaries.GetDictCharset(dictionaries.GetActiveDictIndex()) : 0));
  // The data language in use: the alternative one's when it is active.
  params->FFldNameCharSet = TFontCharset(uint8_t(GetDataLangCharset()));
  TReferentCollection* cubes = CollectionByRefNo(kOlapCubesRefNo);
  auto* cube = cubes != nullptr ? cubes->Find<Tvq7OlapCube>(cubeIdent_) : nullptr;
  // A references cube is built from the loaded layout before the server
  // is asked for its structure.
  if (cube != nullptr && cube->FCubePurpose == caReferencesData) {
    MakeCubeCurrent();
    CheckCubeResult(CubeEntries().DefineCubeStruct(GetCubeStruct()));
  }
  SyncWithCube();
}

void TvqOLAPReport::SetCube(Tvq7OlapCube* cube) {
  if (cube == nullptr || cube->GetIdent() == cubeIdent_) return;
  cubeIdent_ = cube->GetIdent();
  FRepName = cube->GetItemName();
  GetCubeStruct()->LoadFromText(CubeStructText(cube));
  GetCubeStruct()->FCaption = FRepName;
  GetCubeStruct()->PutFileName(FRepName);
}

bool TvqOLAPReport::SyncWithCube() {
  Tvq7OlapCube* cube = GetCube();
  const std::string text = CubeStructText(cube);
  tdCubeStruct fresh(DimClass(), FactClass());
  fresh.LoadFromText(text);
  tdCubeStruct* own = GetCubeStruct();
  std::string missing;
  for (int i = 0; i < own->Dims()->Count(); ++i) {
    tdCubeField* dim = own->Dims()->Field(i);
    if (dim->FDimAxis != daOutDim && fresh.Dims()->IndexOfName(dim->FFieldName) < 0)
      missing += Format("%s, %s:%s", {missing, dim->FFieldName, dim->FCaption}).substr(missing.size());
  }
  for (int i = 0; i < own->Facts()->Count(); ++i) {
    tdCubeField* fact = own->Facts()->Field(i);
    if (fact->FVisible && fresh.Facts()->IndexOfName(fact->FFieldName) < 0)
      missing += Format(", %s:%s", {fact->FFieldName, fact->FCaption});
  }
  if (!missing.empty()) {
    missing.erase(0, 2);
    const std::string question = Format(
        Translate("Fields \"%s\", which is used in report, are absent in cube structure. Delete its from report?"),
        {missing});
    if (!Dialogs().AskYesNo(question)) return false;
  }
  tdCubeStruct copy(DimClass(), FactClass());
  copy.Assign(own);
  own->LoadFromText(text);
  own->FvDrillDown = copy.FvDrillDown;
  own->FhDrillDown = copy.FhDrillDown;
  own->FPercentState = copy.FPercentState;
  for (int i = 0; i < own->Dims()->Count(); ++i) {
    auto* dim = static_cast<tdCubeDim*>(own->Dims()->Field(i));
    const int old = copy.Dims()->IndexOfName(dim->FFieldName);
    if (old < 0) continue;
    auto* was = static_cast<tdCubeDim*>(copy.Dims()->Field(old));
    dim->FDimAxis = was->FDimAxis;
    dim->FPosition = was->FPosition;
    dim->FDimFlags = was->FDimFlags;
  }
  for (int i = 0; i < own->Facts()->Count(); ++i) {
    tdCubeField* fact = own->Facts()->Field(i);
    const int old = copy.Facts()->IndexOfName(fact->FFieldName);
    if (old < 0) continue;
    fact->FVisible = copy.Facts()->Field(old)->FVisible;
    fact->FPosition = copy.Facts()->Field(old)->FPosition;
  }
  if (report_ != nullptr) {
    own->FCaption = report_->GetItemName();
    own->PutFileName(report_->GetItemName());
  }
  TCubeDimValues* filtered = GetFilteredValues();
  for (int i = filtered->Count() - 1; i >= 0; --i)
    if (own->Dims()->IndexOfName(filtered->Item(i)->FDimName) < 0) filtered->Delete(i);
  ApplyCubeCaptions(cube, true);
  return true;
}

void TvqOLAPReport::ApplyCubeCaptions(Tvq7OlapCube* cube, bool logMissing) {
  tdCubeStruct* own = GetCubeStruct();
  Tvq7OlapCubeFields* fields = cube->GetFields();
  for (int i = 0; i < fields->GetCount(); ++i) {
    Tvq7OlapCubeField* field = fields->ItemAt(i);
    const std::string alias = field->GetSplitAlias();
    const bool isFact = field->FAxis == daFact;
    tdCubeFields* list = isFact ? static_cast<tdCubeFields*>(own->Facts()) : static_cast<tdCubeFields*>(own->Dims());
    const int index = list->IndexOfName(alias);
    if (index < 0) {
      if (logMissing) ProcessErrorDescr(eOlapFieldNotInCube, {TVarRec(alias), TVarRec(cube->GetItemName())});
      continue;
    }
    tdCubeField* found = list->Field(index);
    if (isFact && found->FFormat.empty()) found->FFormat = DefaultFactFormat();
    found->PutCaption(field->GetDisplayUserName());
  }
}

void TvqOLAPReport::VerifyCubeData(Tvq7OlapCube* cube) {
  try {
    cube->VerifyDataOkay(ServerNetName(server_));
  } catch (const ERPCRunCdeclException& e) {
    if (e.GetErrorCode() != kRemoteFailureCode && e.InnerCode == 0) throw;
    if (e.InnerCode == eCubeDataNotReady.Code) {
      Dialogs().ShowMessage(TMessageKind::Error, e.Message());
      throw EAbort("");
    }
    if (!Dialogs().AskYesNo(Format(Translate("%s, continue anyway?"), {e.Message()}))) throw EAbort("");
  }
}

void TvqOLAPReport::LoadCubeData() {
  Tvq7OlapCube* cube = GetCube();
  VerifyCubeData(cube);
  // A new copy may take the kept one's name: that one goes first.
  DropClientCubeFile();
  // The fetches from the report server are the long part: they run behind
  // the wait window, which keeps the windows painted meanwhile.
  if (cube->FCubePurpose == caReferencesData) {
    std::vector<std::string> answers;
    RunWithWaitWindow([&] { answers = CallCubeServer(Context().Calls, ServerNetName(server_), cube->GetIdent(), 2); },
                      Translate(kLoadingCubeText), {});
    TMemoryTable table;
    table.LoadFromStrings(answers.size() > 0 ? answers[0] : "", answers.size() > 1 ? answers[1] : "");
    CheckCubeResult(LoadCubeFromMemoryTable(table));
    return;
  }
  std::string file;
  // The local copy serves this load only, unless the cube builder is to
  // build the tree from it.
  const bool keep = ClientBuildsTree();
  ScopeExit remove([&file, keep] {
    if (file.empty() || keep) return;
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  });
  RunWithWaitWindow([&] { file = GetCubeFile(cube, server_ != nullptr ? server_->GetIdent() : 1); },
                    Translate(kLoadingCubeText), {});
  if (keep) clientCubeFile_ = file;
  CheckCubeResult(CubeEntries().LoadCubeFromFile(file.c_str()));
}

void TvqOLAPReport::DropClientCubeFile() {
  if (clientCubeFile_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(clientCubeFile_, ignored);
  clientCubeFile_.clear();
}

bool TvqOLAPReport::NoValueFilters() { return FindCmdLineSwitch(OlapProgramParams(), "noValueFilters"); }

TClass TvqOLAPReport::FilterItemClassFor(tdCubeDim* dim) {
  if (dim == nullptr) return nullptr;
  auto* bound = dynamic_cast<tdVQ7CubeDim*>(dim);
  const std::string name =
      bound != nullptr && !bound->FCollectionName.empty() ? bound->FCollectionName : dim->FDimDictionary;
  if (!name.empty()) {
    if (!SameText(name, "RESTAURANTS")) return TvqDictFilterItem::StaticClass();
    TReferentCollection* restaurants = CollectionByRefNo(kRestaurantsRefNo);
    if (restaurants != nullptr && restaurants->GetCount() >= 2) return TvqRestaurantFilterItem::StaticClass();
  }
  if (TClass byType = TOlapReport::FilterItemClassFor(dim)) return byType;
  if (NoValueFilters()) return nullptr;
  if (GetRepParams()->FGenerateReportType == rtFR4)
    return !dim->FDimDictionary.empty() && !dim->FDimDictField.empty() ? TNewDictFilterItem::StaticClass()
                                                                       : TMiscSQLFilterItem::StaticClass();
  return TMiscFilterItem::StaticClass();
}

bool TvqOLAPReport::FilterSourceChanged() {
  if (NoValueFilters()) return false;
  if (GetRepParams()->FGenerateReportType == rtFR4) return true;
  server_ = nullptr;
  TFilterItems* companion = CompanionFilterItems();
  auto* servers = companion->Count() > 0 ? ObjectAs<TOLAPDictFilterItem>(companion->FilterItem(0)) : nullptr;
  if (servers == nullptr || servers->GetSelectedItems() == nullptr || servers->GetSelectedItems()->Count() == 0)
    return false;
  const int32_t ident = ObjectIdent(servers->GetSelectedItems()->Objects(0));
  if (ident == 0) return false;
  TReferentCollection* collection = CollectionByRefNo(kReportServersRefNo);
  server_ = collection != nullptr ? collection->Find<TVQReportServer>(ident) : nullptr;
  if (server_ == nullptr) throw EOlapReportError(Format("Report server %d not found", {ident}));
  DefineCube();
  return true;
}

bool TvqOLAPReport::RunFilterDialog(bool cubeButton, bool& cubeChosen) {
  if (FindCmdLineSwitch(OlapProgramParams(), "OldFiltersForm"))
    return TOlapReport::RunFilterDialog(cubeButton, cubeChosen);
  TFilterItems& items = *FilterItems();
  items.Companion = CompanionFilterItems();
  items.CubeButton = cubeButton;
  items.CubeChosen = false;
  items.OnFilterSourceChanged = [this] { return FilterSourceChanged(); };
  const bool confirmed = EditReportFilterSettings(items, Dialogs());
  cubeChosen = confirmed && items.CubeChosen;
  return confirmed;
}

bool TvqOLAPReport::ClientBuildsTree() { return FindCmdLineSwitch(OlapProgramParams(), "clientBuildsTree"); }

void TvqOLAPReport::GetCubeData(TStream& stream) {
  Tvq7OlapCube* cube = GetCube();
  // The filter form's choices go with the request: the builder narrows the
  // rows by them as the engine would.
  const std::string filterItems = FilterItems()->TreeRequestText();
  if (ClientBuildsTree() && cube->FCubePurpose != caReferencesData) {
    // The cube builder builds it on this station from the cube's data file.
    TStringStream filters;
    GetFilteredValues()->SaveToStream(filters);
    std::string tree;
    // The file the engine loaded serves the builder too; without one it is fetched.
    if (!clientCubeFile_.empty())
      BuildCubeTreeFromFile(cube->GetItemName(), clientCubeFile_, GetCubeStruct()->AsText(), filterItems,
                            filters.DataString(), tree);
    else
      BuildCubeTree(server_ != nullptr ? server_->GetIdent() : 1, cube->GetIdent(), GetCubeStruct()->AsText(),
                    filterItems, filters.DataString(), tree);
    stream.SetSize(0);
    stream.Seek(0, soBeginning);
    if (!tree.empty()) stream.WriteBuffer(tree.data(), int64_t(tree.size()));
  } else if (ClientBuildsTree()) {
    // A references cube has no data file: its rows are in the engine already.
    TOlapReport::GetCubeData(stream);
  } else {
    VerifyCubeData(cube);
    OlapServerName = ServerNetName(server_);
    ScopeExit clear([] { OlapServerName.clear(); });
    TStringStream filters;
    GetFilteredValues()->SaveToStream(filters);
    std::string tree;
    RunWithWaitWindow(
        [&] {
          BuildTreeOnServer(Context().Calls, cube->GetIdent(), GetCubeStruct()->AsText(), filters.DataString(),
                            filterItems, tree, OlapWindowSettings().LongTimeout);
        },
        Translate("Building report data ..."), {});
    stream.SetSize(0);
    stream.Seek(0, soBeginning);
    if (!tree.empty()) stream.WriteBuffer(tree.data(), int64_t(tree.size()));
  }
  if (stream.Size() == 0)
    ProcessErrorDescr(eOlapNoDataToShow, {TVarRec(cube->GetItemName()), TVarRec(cube->GetIdent())});
  stream.Seek(0, soBeginning);
}

void TvqOLAPReport::StoreReportText(TStream& stream, bool asNew) {
  if (report_ == nullptr) return;
  if (asNew) {
    TReferentCollection* reports = report_->GetCollection();
    auto* copy = static_cast<Tvq7OlapReport*>(reports->PasteItem(report_, 0));
    ScopeFail cancel([copy] {
      if (copy->IsEditing()) copy->Cancel();
    });
    copy->SetName(dynstr040(FRepName));
    copy->Post();
    report_ = copy;
  }
  report_->BeginEdit();
  report_->SetLayout(ReadAllAsString(stream));
  report_->FRepUpdated = Context().Time.Now();
  report_->FRepAuthor = TLinkToEmployee(CurrentManUser().FIdent);
  const std::string title = GetRepParams()->FReportTitle;
  if (title != report_->GetItemName()) report_->FReportTitle = String100(title.substr(0, kReportTitleLength));
  report_->SetReportFlag(rfAutoTranslate, GetRepParams()->FUseSystemNames);
  report_->Post();
}

bool TvqOLAPReport::ReportNameExists(const std::string& name, bool&) {
  TReferentCollection* reports = CollectionByRefNo(kOlapReportsRefNo);
  if (reports == nullptr) return false;
  for (int i = 0; i < reports->GetCount(); ++i)
    if (SameText(reports->Item(i)->GetItemName(), name)) return true;
  return false;
}

void TvqOLAPReport::ResolveParameter(const std::string& name, std::string& value) {
  if (SameText(name, "User")) value = CurrentManUser().FName;
}

std::string TvqOLAPReport::GetMemberCaption(const std::string& dimName, const std::string& key) {
  try {
    int64_t ident = 0;
    if (!TryStrToInt64(key, ident) || ident == 0) return key;
    if (dimName != lastDimName_) {
      lastDimName_ = dimName;
      lastDimCollection_ = nullptr;
      const int index = GetCubeStruct()->Dims()->IndexOfName(dimName);
      auto* dim = index < 0 ? nullptr : dynamic_cast<tdVQ7CubeDim*>(GetCubeStruct()->Dims()->Field(index));
      if (dim != nullptr && !dim->FCollectionName.empty())
        lastDimCollection_ = FindCollectionByName(dim->FCollectionName, true, false);
    }
    if (lastDimCollection_ == nullptr) return key;
    TReferentItem* item = lastDimCollection_->Find(int32_t(ident));
    return item != nullptr ? item->GetItemName() : key;
  } catch (const std::exception&) {
    return key;
  }
}

bool TvqOLAPReport::SelectExportFileName(std::string& fileName) {
  if (GetParameterShortValue(kParamExportDialog, 0) != 0) return TOlapReport::SelectExportFileName(fileName);
  return true;
}

void TvqOLAPReport::LoadFromStream(TStream& stream) {
  TOlapReport::LoadFromStream(stream);
  TCubeDimValues* filtered = GetFilteredValues();
  for (int i = 0; i < filtered->Count(); ++i) filtered->Item(i)->FDimName = UpperCase(filtered->Item(i)->FDimName);
  TReferentCollection* cubes = CollectionByRefNo(kOlapCubesRefNo);
  if (auto* cube = cubes != nullptr ? cubes->Find<Tvq7OlapCube>(cubeIdent_) : nullptr) ApplyCubeCaptions(cube, false);
}

bool TvqOLAPReport::ExecuteFilters(bool apply) {
  if (!TOlapReport::ExecuteFilters(apply)) return false;
  if (GetFilterFields()->Count() > 0 && GetRepParams()->FGenerateReportType != rtFR4) {
    TReferentCollection* servers = CollectionByRefNo(kReportServersRefNo);
    const int32_t ident = ConnectedOlapServerHook();
    server_ = servers != nullptr ? servers->Find<TVQReportServer>(ident) : nullptr;
    if (server_ == nullptr) throw EOlapReportError(Format("Report server %d not found", {ident}));
  }
  return true;
}

void TvqOLAPReport::ExportDone(const std::string& fileName) {
  if (SameText(std::filesystem::path(fileName).extension().string(), ".html") ||
      SameText(std::filesystem::path(fileName).extension().string(), ".htm"))
    FixExportedHtml(fileName, DataCodePage());
}

std::string TvqOLAPReport::DimValueAt(const std::string& name) {
  try {
    return GetCubeDimValue(name);
  } catch (const Exception&) {
    return "";
  }
}

void TvqOLAPReport::ShowCheck() {
  TSliceDim slice[sfCount];
  for (int f = 0; f < sfCount; ++f) {
    const std::string name = SliceFieldName(TSliceField(f));
    const int index = GetCubeStruct()->Dims()->IndexOfName(name);
    tdCubeField* dim = index < 0 ? nullptr : GetCubeStruct()->Dims()->Field(index);
    slice[f].Caption = dim != nullptr && !dim->FCaption.empty() ? dim->FCaption : name;
    slice[f].Value = dim != nullptr ? DimValueAt(dim->FFieldName) : "";
    // A check number 0 is no check.
    if (f == sfCheckNum && slice[f].Value == "0") slice[f].Value.clear();
    slice[f].Counts = dim != nullptr && (!slice[f].Value.empty() || dim->FDimAxis == daOutDim);
  }
  if (!SliceNamesReceipt(slice)) return;
  std::string netName;
  for (const char* name : {"NETNAME", "MIDSERVER"}) {
    if (GetCubeStruct()->Dims()->IndexOfName(name) >= 0) netName = DimValueAt(name);
    if (!netName.empty()) break;
  }
  TReferentCollection* groups = CollectionByRefNo(kCashGroupsRefNo);
  int32_t cashGroup = 0;
  if (!netName.empty()) {
    for (int i = 0; groups != nullptr && i < groups->GetCount() && cashGroup == 0; ++i)
      if (auto* group = dynamic_cast<TCashGroup*>(groups->Item(i)); group != nullptr && group->FNetName == netName)
        cashGroup = group->GetIdent();
    if (cashGroup == 0) ProcessErrorDescr(eOlapCashServerUnknown, {TVarRec(netName)});
  } else if (groups != nullptr && groups->GetCount() == 2 && groups->Item(0)->GetIdent() == 0) {
    cashGroup = groups->Item(1)->GetIdent();
  } else {
    const int index = GetCubeStruct()->Dims()->IndexOfName("MIDSERVER");
    const std::string caption = index < 0 ? "MIDSERVER" : GetCubeStruct()->Dims()->Field(index)->FCaption;
    ProcessErrorDescr(eOlapFieldNotInSlice, {TVarRec(caption.empty() ? std::string("MIDSERVER") : caption)});
  }
  TOlapReceiptRequest request;
  request.ServerName = ServerNetName(server_);
  request.CashGroup = cashGroup;
  request.CheckNum = slice[sfCheckNum].Value;
  request.Invoice = slice[sfInvoiceNum].Value;
  request.ShiftDate = slice[sfShiftDate].Value;
  request.ShiftNumber = slice[sfShiftNum].Value;
  request.OrderName = slice[sfOrderName].Value;
  request.Modal = FindCmdLineSwitch(OlapProgramParams(), "modalCheckForm");
  request.VideoHandler = [this, alive = std::weak_ptr<int>(alive_)] {
    if (!alive.expired()) RunAction(2);
  };
  ShowOlapReceiptHook(request);
}

bool TvqOLAPReport::ChooseVideoMoment(TDateTime& moment) {
  struct TCandidate {
    std::string Label;
    tdCubeDim* Date;
    // Null: Date is a whole date and time.
    tdCubeDim* Time;
  };
  std::vector<tdCubeDim*> onTable;
  tdCubeDims* dims = GetCubeStruct()->Dims();
  for (int i = 0; i < dims->Count(); ++i) {
    auto* dim = static_cast<tdCubeDim*>(dims->Field(i));
    const bool timed = dim->FFieldType == oftString || dim->FFieldType == oftDate || dim->FFieldType == oftDateTime;
    if (timed && (dim->FDimAxis == daVertDim || dim->FDimAxis == daHorDim)) onTable.push_back(dim);
  }
  auto caption = [](tdCubeDim* dim) { return dim->FCaption.empty() ? dim->FFieldName : dim->FCaption; };
  // The field name up to and including its first "_": a split field's parts share it.
  auto stem = [](const std::string& name) { return name.substr(0, name.find('_') + 1); };
  std::vector<TCandidate> candidates;
  for (tdCubeDim* date : onTable) {
    if (date->FFieldName.find("_8") == std::string::npos) continue;
    for (tdCubeDim* time : onTable)
      if (time->FFieldName.find("_12") != std::string::npos && time->FFieldName.find("_8") == std::string::npos &&
          stem(time->FFieldName) == stem(date->FFieldName))
        candidates.push_back({caption(date) + " + " + caption(time), date, time});
  }
  for (tdCubeDim* dim : onTable)
    if (dim->FFieldType == oftDateTime && dim->FDimModifier == dm_none)
      candidates.push_back({caption(dim), dim, nullptr});
  if (candidates.empty()) return false;
  size_t chosen = 0;
  if (candidates.size() > 1) {
    std::vector<std::string> labels;
    for (const TCandidate& c : candidates) labels.push_back(c.Label);
    const int index = Dialogs().RunModal(&SelectStringFromList, std::string(), labels);
    if (index < 0 || size_t(index) >= candidates.size()) return false;
    chosen = size_t(index);
  }
  const TCandidate& c = candidates[chosen];
  double date = 0, time = 0;
  if (!TryStrToFloat(DimValueAt(c.Date->FFieldName), date)) return false;
  if (c.Time != nullptr && !TryStrToFloat(DimValueAt(c.Time->FFieldName), time)) return false;
  moment = TDateTime(date + time);
  return true;
}

void TvqOLAPReport::PlayVideo() {
  tdCubeDims* dims = GetCubeStruct()->Dims();
  int32_t cashServer = 0;
  for (int i = 0; i < dims->Count(); ++i) {
    auto* dim = static_cast<tdCubeDim*>(dims->Field(i));
    if (!SameText(dim->FFieldName, "NetName") && !SameText(dim->FFieldName, "MidServer")) continue;
    if (dim->FFieldType != oftString) continue;
    if (dim->FDimAxis != daVertDim && dim->FDimAxis != daHorDim)
      ProcessErrorDescr(eOlapFieldNotInSlice, {TVarRec(dim->FCaption)});
    const std::string value = DimValueAt(dim->FFieldName);
    TReferentCollection* groups = CollectionByRefNo(kCashGroupsRefNo);
    for (int k = 0; groups != nullptr && k < groups->GetCount() && cashServer == 0; ++k)
      if (auto* group = dynamic_cast<TCashGroup*>(groups->Item(k)); group != nullptr && group->FNetName == value)
        cashServer = group->GetIdent();
    if (cashServer == 0) ProcessErrorDescr(eOlapCashServerUnknown, {TVarRec(value)});
    break;
  }
  if (cashServer == 0) return;
  auto* group = CollectionByRefNo(kCashGroupsRefNo)->Find<TCashGroup>(cashServer);
  TDateTime moment{};
  if (!ChooseVideoMoment(moment))
    ProcessErrorDescr(eOlapVideoFieldsNeeded, {TVarRec(GetEnumCaption(TypeInfo_tdDimModifier(), dm_none)),
                                               TVarRec(GetEnumCaption(TypeInfo_tdDimModifier(), dm_date_split)),
                                               TVarRec(GetEnumCaption(TypeInfo_tdDimModifier(), dm_time_split))});
  int32_t seconds = 0;
  const std::string tag = OlapVideoTag(cashServer, moment, seconds);
  const std::string& program = OlapWindowSettings().VideoViewProgram;
  if (program.empty()) {
    Dialogs().ShowMessage(TMessageKind::Error,
                          Format("Can not play video with tag: '%s', DLL not found: %s", {tag, "GetVideoView.DLL"}));
    return;
  }
  const int32_t width = 640, height = 480;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int32_t left = screen != nullptr ? (screen->geometry().width() - width) / 2 : 0;
  const int32_t top = screen != nullptr ? (screen->geometry().height() - height) / 2 : 0;
  const std::vector<std::string> args = {std::to_string(group->FRestaurant.Value()),
                                         "0",
                                         "",
                                         tag,
                                         std::to_string(seconds),
                                         std::to_string(left),
                                         std::to_string(top),
                                         std::to_string(width),
                                         std::to_string(height)};
  if (!ProgramLauncher().StartDetached(program, args))
    Dialogs().ShowMessage(TMessageKind::Error, Format("Unable to execute '%s'", {program}));
}

void TvqOLAPReport::RunAction(int action) {
  try {
    if (action == 1) ShowCheck();
    if (action == 2) PlayVideo();
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    Dialogs().ShowMessage(TMessageKind::Error, e.Message());
  }
}

VQ_BEGIN_CLASS(TvqOLAPReport)
VQ_END_CLASS

}  // namespace vq
