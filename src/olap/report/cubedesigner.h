// The designer of a pivot's printed report, headless: it moves the table
// header past the neighbouring group band, adds and removes the attribute
// columns of data bands, edits the report's filters, moves objects and edits
// memo texts, saves through the builder, and keeps the modified state. The
// window (cubedesignerform.h) shows it. GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "olap/cube/cubemodel.h"

namespace vq {

class TfrRepBuilder;
class TGraphBand;
class TGraphMemo;
class TGraphObject;
class TGraphReport;
class TStringList;

// Cube window texts of the designer.
inline constexpr int32_t kTextReportFilters = 6505;
inline constexpr int32_t kTextAttributes = 6507;
inline constexpr int32_t kTextMoveHeaderUp = 6511;
inline constexpr int32_t kTextMoveHeaderDown = 6512;

class TCubeDesignerModel {
 public:
  // Shows the dimensions' attribute trees; on OK chosen holds the paths.
  using TAttrsDialog = std::function<bool(std::vector<IPtr<ICubeDim>> dims, TStringList& chosen)>;
  // Shows the report's filter form; true when the user confirmed.
  using TFiltersDialog = std::function<bool()>;

  TCubeDesignerModel(TfrRepBuilder& builder, TAttrsDialog attrs, TFiltersDialog filters);

  TfrRepBuilder& Builder() { return builder_; }
  TGraphReport& Document();
  bool Modified() const;
  void SetModified(bool value);

  // The group band the header passes: 1 upward, -1 downward; null for none.
  TGraphBand* Neighbour(int direction);
  bool CanMoveHeader(int direction) { return Neighbour(direction) != nullptr; }
  // Swaps the header and its neighbour with everything on them.
  void MoveHeader(int direction);

  // The dimensions of a data band that have attributes.
  std::vector<IPtr<ICubeDim>> BandDims(const TGraphBand& band);
  bool HasAttributes(const TGraphBand& band) { return !BandDims(band).empty(); }
  // Asks for the band's attribute columns and adds or removes their memos.
  void ChooseAttributes(TGraphBand& band);
  // The filter form; a confirmed change rebuilds the title's filter memo.
  void EditFilters();

  // The show event: takes the engine's structure back; a changed document
  // or structure marks the designer modified; the report's parameters take
  // the page's paper.
  void Shown();
  void MoveObject(TGraphObject& object, int32_t dx, int32_t dy);
  void SetMemoText(TGraphMemo& memo, const std::string& text);
  // Saves through the builder (asking for a name with saveAs); true when saved.
  bool Save(bool saveAs);

 private:
  TfrRepBuilder& builder_;
  TAttrsDialog attrs_;
  TFiltersDialog filters_;
};

}  // namespace vq
