// Graphic receipt layouts: a layout whose flag says so holds a graphic
// report's text, printed over the receipt's print data source, one print at
// a time, with the variables the layouts ask for. GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "print/graph/graphreport.h"
#include "rtl/hook.h"

namespace vq {

class TPDDataSet;
class TPDDataSource;

// The restaurant of the logged-in manager; none when there is none.
struct TGraphMaketRestaurant {
  std::string Address, Name;
  int32_t Code = 0;
};
inline Hook<std::optional<TGraphMaketRestaurant>()> GraphMaketRestaurantHook{
    [] { return std::optional<TGraphMaketRestaurant>{}; }};

// A print dataset as the graphic report walks it; "field.path" through a
// reference field gives the referenced item's property text.
class TPDGraphDataSet : public IGraphDataSet {
 public:
  explicit TPDGraphDataSet(TPDDataSet& dataSet) : dataSet_(dataSet) {}
  void First() override;
  void Next() override;
  void Prior() override;
  bool Eof() override;
  bool FieldValue(const std::string& field, TGraphValue& value) override;

 private:
  TPDDataSet& dataSet_;
  int position_ = 0;
};

// The answer of a layout variable; false for a name that is none of them.
// "Class." + a registered class name answers the class name only; without a
// manager's restaurant its texts are empty and its code "0".
bool GraphGetVariable(const std::string& name, const std::string& maketName, int32_t copies, std::string& answer);

// The layout text run over the source's datasets into prepared pages;
// EGraphReportError for a text that is no graphic report.
std::unique_ptr<TGraphReport> PrepareGraphMaket(const std::string& maketName, const std::string& layoutText,
                                                TPDDataSource& source, int32_t copies);
// Prepares and shows the pages in the preview; one print at a time.
void PrintGraphMaket(const std::string& maketName, const std::string& layoutText, TPDDataSource& source,
                     int32_t copies);

}  // namespace vq
