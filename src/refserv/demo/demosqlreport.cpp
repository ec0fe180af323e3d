// The Reports menu's report by SQL: sales by restaurant and month over the
// dish cube, grouped by restaurant with monthly rows, sums per restaurant
// and a grand total, its rows fetched from the reporting database.
#include "domain/olap/olapitems.h"
#include "refserv/demo/demodata.h"
#include "refserv/demo/demoitem.h"

namespace vq {

namespace {

// The report's stored form: the engine that prints from the reporting
// database, one group level, the month split of the sale date, two facts;
// the cube's other fields outside the table.
constexpr const char* kSqlReportLayout = R"(object TvqOLAPReport
  RepParams.CharSet = 1
  RepParams.FontSize = 10
  RepParams.FontName = 'DejaVu Sans'
  RepParams.FontStyle = []
  RepParams.TotalsColor = 14737632
  RepParams.ColWidth = 120
  RepParams.RowHeight = 15
  RepParams.PgOr = poPortrait
  RepParams.PaperSize = -1
  RepParams.GroupCount = 1
  RepParams.UseSystemNames = False
  RepParams.GenerateReportType = rtFR4
  RepParams.ReportSourceType = stSQLDatabase
  RepParams.SBackgound = 15790320
  CubeStruct.Facts = <
    item
      FieldName = 'SUMMA'
      Caption = 'Sales'
    end
    item
      FieldName = 'QNT'
      Caption = 'Quantity'
    end
    item
      FieldName = 'QMIN'
      Visible = False
    end
    item
      FieldName = 'QMAX'
      Visible = False
    end>
  CubeStruct.Dims = <
    item
      FieldName = 'RESTAURANT'
      Caption = 'Restaurant'
      DimAxis = daVertDim
      FieldType = oftString
      DimFlags = [dfTotal]
    end
    item
      FieldName = 'SALEDATE_3'
      SrcName = 'SALEDATE'
      Caption = 'Month'
      DimAxis = daVertDim
      Position = 1
      DimModifier = dm_m_split
      DimFlags = [dfTotal]
    end
    item
      FieldName = 'DISH'
    end
    item
      FieldName = 'SALEDATE_1'
      SrcName = 'SALEDATE'
      DimModifier = dm_y_split
    end>
  CubeStruct.vDrillDown = 2
  CubeStruct.hDrillDown = -1
end
)";

}  // namespace

void BuildSqlReportDemo() {
  auto* report = NewDemoItemOfCollection<Tvq7OlapReport>(kOlapReportsRefNo, kDemoSqlReport);
  report->SetName(dynstr040("Sales by restaurant and month"));
  report->SetCube(TLinkToVQ7OlapCube(kDemoFirstCube));
  report->SetRepGroup(TLinkToOLAPReportGroup(kDemoSalesReportGroup));
  report->SetStatus(rsActive);
  report->Post();
  // A blob is stored on a posted item only.
  report->BeginEdit();
  report->SetLayout(kSqlReportLayout);
  report->Post();
}

}  // namespace vq
