// Graphic receipt layouts: a layout whose flag says so holds a graphic
// report's text, printed over the receipt's print data source, one print at
// a time, with the variables the layouts ask for. GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
// link field gives the linked item's property text, found by the field's
// "_Ident" companion when it has one.
class TPDGraphDataSet : public IGraphDataSet {
 public:
  explicit TPDGraphDataSet(TPDDataSet& dataSet) : dataSet_(dataSet) {}
  void First() override;
  void Next() override;
  void Prior() override;
  bool Eof() override;
  bool FieldValue(const std::string& field, TGraphValue& value) override;
  TPDDataSet& DataSet() { return dataSet_; }

 private:
  TPDDataSet& dataSet_;
  int position_ = 0;
};

// Registers each dataset of the source with the report, under its name and its
// system name; owned keeps the report's views of them.
void RegisterSourceDataSets(TGraphReport& report, TPDDataSource& source,
                            std::vector<std::unique_ptr<TPDGraphDataSet>>& owned);

// The answer of a layout variable; false for a name that is none of them.
// "Class." + a registered class name answers the class name only; without a
// manager's restaurant its texts are empty and its code "0".
bool GraphGetVariable(const std::string& name, const std::string& maketName, int32_t copies, std::string& answer);
// As above; a name of a dataset, a link field and a property path
// ("Orders.Waiter.Name") with the link field's "_Ident" value ("63=12")
// answers the path's text for that item of that collection. A link value
// without a collection ("0=12") or of another form answers nothing.
bool GraphGetVariable(const std::string& name, const std::string& linkValue, const std::string& maketName,
                      int32_t copies, std::string& answer);

// The layout text run over the source's datasets into prepared pages;
// EGraphReportError for a text that is no graphic report.
std::unique_ptr<TGraphReport> PrepareGraphMaket(const std::string& maketName, const std::string& layoutText,
                                                TPDDataSource& source, int32_t copies);
// Prepares and shows the pages in the preview; one print at a time.
void PrintGraphMaket(const std::string& maketName, const std::string& layoutText, TPDDataSource& source,
                     int32_t copies);

// The data source a graphic print runs over: an object of the class the
// layout's document names, on that document, with its datasets loaded from
// the data text. Any failure raises error 489 naming the layout, the class
// and the failure.
std::unique_ptr<TPDDataSource> CreatvAdavoDataSource(int32_t maketIdent, const std::string& dataText);
// Prints the graphic layout (collection 45) of that ident over the data
// text, a data source's stored form with its "_Ident" companions: a layout
// that is not graphic prints nothing; a missing one raises the reference
// model's not-found error. One print at a time.
void PrintGraphMaket(int32_t maketIdent, const std::string& dataText, int32_t copies);

struct tErrorDescr;
// A model's document names a data source that fails to build (489, raises).
extern tErrorDescr eMaketDataSourceFailed;

}  // namespace vq
