#include "olap/report/cubedesigner.h"

#include <algorithm>
#include <set>

#include "olap/report/olaprepglobs.h"
#include "olap/report/repbuildertree.h"
#include "print/graph/graphreport.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

TGraphBand* HeaderOf(TGraphReport& document) {
  for (auto& page : document.Pages)
    for (auto& band : page->Bands)
      if (SameText(band->DataSet, "TableHeader")) return band.get();
  return nullptr;
}

// The attribute paths of a memo text: bracketed names holding a ".".
std::vector<std::string> PathsOf(const std::string& text) {
  std::vector<std::string> paths;
  for (size_t open = text.find('['); open != std::string::npos; open = text.find('[', open + 1)) {
    const size_t close = text.find(']', open);
    if (close == std::string::npos) break;
    const std::string inner = text.substr(open + 1, close - open - 1);
    if (inner.find('.') != std::string::npos) paths.push_back(inner);
  }
  return paths;
}

}  // namespace

TCubeDesignerModel::TCubeDesignerModel(TfrRepBuilder& builder, TAttrsDialog attrs, TFiltersDialog filters)
    : builder_(builder), attrs_(std::move(attrs)), filters_(std::move(filters)) {}

TGraphReport& TCubeDesignerModel::Document() { return builder_.Document(); }
bool TCubeDesignerModel::Modified() const { return builder_.GetModified(); }
void TCubeDesignerModel::SetModified(bool value) { builder_.SetModified(value); }

TGraphBand* TCubeDesignerModel::Neighbour(int direction) {
  TGraphBand* header = HeaderOf(Document());
  if (!header || Document().Pages.empty()) return nullptr;
  TGraphBand* found = nullptr;
  for (auto& band : Document().Page()->Bands) {
    if (band->Kind != graphband::kMasterData || band.get() == header) continue;
    if (direction > 0 && band->Top <= header->Top && (!found || band->Top > found->Top)) found = band.get();
    if (direction < 0 && band->Top >= header->Top && (!found || band->Top < found->Top)) found = band.get();
  }
  return found;
}

void TCubeDesignerModel::MoveHeader(int direction) {
  TGraphBand* header = HeaderOf(Document());
  TGraphBand* band = Neighbour(direction);
  if (!header || !band) return;
  const int32_t headerTop = header->Top, bandTop = band->Top;
  for (auto& object : band->Objects) object->Top += headerTop - bandTop;
  for (auto& object : header->Objects) object->Top += bandTop - headerTop;
  band->Top = headerTop;
  header->Top = bandTop;
  SetModified(true);
}

std::vector<IPtr<ICubeDim>> TCubeDesignerModel::BandDims(const TGraphBand& band) {
  std::vector<IPtr<ICubeDim>> dims;
  if (band.DataSet.empty()) return dims;
  TStringList names;
  names.SetDelimiter(';');
  names.SetStrictDelimiter(true);
  names.SetDelimitedText(band.DataSet);
  tdCubeDims* all = builder_.Host().CubeStruct().Dims();
  for (int i = 0; i < names.Count(); ++i) {
    tdCubeDim* dim = all->FindByCaption(names[i]);
    if (!dim) {
      const int index = all->IndexOfName(names[i]);
      if (index >= 0) dim = all->Dim(index);
    }
    if (dim && dim->Attrs() && dim->Attrs()->Count() > 0) dims.emplace_back(dim);
  }
  return dims;
}

void TCubeDesignerModel::ChooseAttributes(TGraphBand& band) {
  std::vector<IPtr<ICubeDim>> dims = BandDims(band);
  if (dims.empty()) return;
  // The memos of the band and the paths they show.
  std::vector<TGraphMemo*> memos;
  TStringList chosen;
  chosen.SetSorted(true);
  chosen.SetDuplicates(dupIgnore);
  for (auto& object : band.Objects)
    if (auto* memo = dynamic_cast<TGraphMemo*>(object.get())) {
      memos.push_back(memo);
      for (const std::string& path : PathsOf(memo->Text)) chosen.Add(path);
    }
  TStringList before;
  before.Assign(chosen);
  if (!attrs_(dims, chosen)) return;
  auto isChosen = [&](const std::string& path) { return chosen.IndexOf(path) >= 0; };
  for (int i = 0; i < before.Count(); ++i) {
    if (isChosen(before[i])) continue;
    const std::string bracketed = "[" + before[i] + "]";
    for (auto it = memos.rbegin(); it != memos.rend(); ++it) {
      TGraphMemo* memo = *it;
      for (size_t at = memo->Text.find(bracketed); at != std::string::npos; at = memo->Text.find(bracketed))
        memo->Text.erase(at, bracketed.size());
      if (memo->Text.find('[') == std::string::npos) {
        std::erase_if(band.Objects, [memo](const auto& o) { return o.get() == memo; });
        memos.erase(std::next(it).base());
        break;
      }
    }
    SetModified(true);
  }
  const TOLAPRepParams& params = OLAPRepParams();
  TGraphPage& page = *Document().Page();
  int32_t x = page.LeftUnits();
  int32_t y = band.Top;
  for (TGraphMemo* memo : memos) {
    x = std::max(x, memo->Left + memo->Width);
    y = std::max(y, memo->Top + memo->Height);
  }
  y -= params.FRowHeight;
  for (int i = 0; i < chosen.Count(); ++i) {
    if (before.IndexOf(chosen[i]) >= 0) continue;
    auto* memo = band.Add<TGraphMemo>("mem" + chosen[i]);
    memo->Left = x;
    memo->Top = y;
    memo->Width = params.FColWidth;
    memo->Height = params.FRowHeight;
    if (params.FFontSize > 0) memo->FontSize = params.FFontSize;
    if (!params.FFontName.empty()) memo->FontName = params.FFontName;
    memo->Text = "[" + chosen[i] + "]";
    SetModified(true);
    x += memo->Width;
    if (x > page.RightUnits()) {
      x = page.LeftUnits();
      y += params.FRowHeight;
    }
  }
}

void TCubeDesignerModel::EditFilters() {
  SetModified(filters_ && filters_());
  if (Modified()) builder_.AddReportTitle(true);
}

void TCubeDesignerModel::Shown() {
  const std::string textBefore = builder_.GetReportData();
  const uint32_t checksumBefore = builder_.Host().CubeStruct().Checksum();
  builder_.Host().TakeEngineStructure();
  if (!Modified())
    SetModified(builder_.GetReportData() != textBefore || builder_.Host().CubeStruct().Checksum() != checksumBefore);
  if (!Document().Pages.empty()) {
    const TGraphPage& page = *Document().Page();
    builder_.Host().SetPaper(page.PaperSize, page.Landscape);
  }
}

void TCubeDesignerModel::MoveObject(TGraphObject& object, int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return;
  object.Left += dx;
  object.Top += dy;
  SetModified(true);
}

void TCubeDesignerModel::SetMemoText(TGraphMemo& memo, const std::string& text) {
  if (memo.Text == text) return;
  memo.Text = text;
  SetModified(true);
}

bool TCubeDesignerModel::Save(bool saveAs) {
  bool saved = false;
  builder_.CaptionsToNames();
  builder_.SaveReport(builder_.Host().RepName(), saveAs, saved);
  if (!saved) builder_.NamesToCaptions();
  if (saved) SetModified(false);
  return saved;
}

}  // namespace vq
