// The receipt layouts of the demo: the "Fiscal receipt" (the one the print
// tests run), the "Bill" and the "Graphic receipt", each stored in its
// layout item's "Maket" blob.
#include "refserv/demo/demodata.h"

namespace vq {

const char* const kDemoReceiptLayout = R"layout(object Report: TPDReport
  EngineVer = 1
  Width = 32
  IVars = <>
  UnionTables = <>
  RepParams = <>
  FixedHeight = 0
  TwoPasses = False
  object Sheet1: TPDDocument
    Height = 60
    object bndTitle: TPDBand
      Color = 16769248
      Top = 1
      Height = 4
      Header.Size = 4
      Body.Size = 0
      Footer.Size = 0
      BandType = btReportTitle
      CalcFields = <>
      object memTitle: TPDMemo
        Left = 0
        Top = 1
        Width = 32
        Height = 1
        Alignment = taCenter
        Content.Strings = (
          'Receipt [PrintChecks.CheckNum]')
      end
      object memPrint: TPDMemo
        Left = 0
        Top = 2
        Width = 32
        Height = 1
        Content.Strings = (
          'Print number [PrintChecks.PrintNumber]')
      end
      object memRule: TPDMemo
        Left = 0
        Top = 3
        Width = 32
        Height = 1
        Content.Strings = (
          '--------------------------------')
      end
    end
    object bndDishes: TPDBand
      Color = 14745568
      Top = 6
      Height = 2
      Footer.Size = 0
      BandType = btMasterData
      DataSetName = 'Dishes'
      CalcFields = <>
      object memName: TPDMemo
        Left = 0
        Top = 1
        Width = 14
        Height = 1
        Content.Strings = (
          '[DishName]')
      end
      object memQty: TPDMemo
        Left = 14
        Top = 1
        Width = 6
        Height = 1
        Alignment = taRightJustify
        Content.Strings = (
          '[Quantity]')
      end
      object memSum: TPDMemo
        Left = 20
        Top = 1
        Width = 12
        Height = 1
        Alignment = taRightJustify
        Content.Strings = (
          '[PRListSum]')
      end
    end
    object bndPayments: TPDBand
      Color = 14745568
      Top = 9
      Height = 2
      Footer.Size = 0
      BandType = btMasterData
      DataSetName = 'Payments'
      CalcFields = <>
      object memCurrency: TPDMemo
        Left = 0
        Top = 1
        Width = 20
        Height = 1
        Content.Strings = (
          'Paid [Currency]')
      end
      object memPaid: TPDMemo
        Left = 20
        Top = 1
        Width = 12
        Height = 1
        Alignment = taRightJustify
        Content.Strings = (
          '[BasicSum]')
      end
    end
    object bndSummary: TPDBand
      Color = 14737663
      Top = 12
      Height = 5
      Header.Size = 0
      Body.Size = 0
      Footer.Size = 5
      BandType = btReportSummary
      CalcFields = <>
      object memRule2: TPDMemo
        Left = 0
        Top = 1
        Width = 32
        Height = 1
        Content.Strings = (
          '--------------------------------')
      end
      object memDiscount: TPDMemo
        Left = 0
        Top = 2
        Width = 16
        Height = 1
        Content.Strings = (
          'Discount')
      end
      object memDiscountSum: TPDMemo
        Left = 16
        Top = 2
        Width = 16
        Height = 1
        Alignment = taRightJustify
        Content.Strings = (
          '[PrintChecks.DiscountSum]')
      end
      object memTax: TPDMemo
        Left = 0
        Top = 3
        Width = 16
        Height = 1
        Content.Strings = (
          'Tax')
      end
      object memTaxSum: TPDMemo
        Left = 16
        Top = 3
        Width = 16
        Height = 1
        Alignment = taRightJustify
        Content.Strings = (
          '[PrintChecks.TaxSum]')
      end
      object memTotal: TPDMemo
        Left = 0
        Top = 4
        Width = 16
        Height = 1
        Content.Strings = (
          'TOTAL')
      end
      object memTotalSum: TPDMemo
        Left = 16
        Top = 4
        Width = 16
        Height = 1
        Alignment = taRightJustify
        Content.Strings = (
          '[PrintChecks.PaidSum]')
      end
    end
  end
end
)layout";

const char* const kDemoBillLayout = R"layout(object Report: TPDReport
  EngineVer = 1
  Width = 32
  IVars = <>
  UnionTables = <>
  RepParams = <>
  FixedHeight = 0
  TwoPasses = False
  object Sheet1: TPDDocument
    Height = 60
    object bndTitle: TPDBand
      Color = 16769248
      Top = 1
      Height = 3
      Header.Size = 3
      Body.Size = 0
      Footer.Size = 0
      BandType = btReportTitle
      CalcFields = <>
      object memTitle: TPDMemo
        Left = 0
        Top = 1
        Width = 32
        Height = 1
        Alignment = taCenter
        Content.Strings = (
          'Bill, table [Orders.TableName]')
      end
      object memRule: TPDMemo
        Left = 0
        Top = 2
        Width = 32
        Height = 1
        Content.Strings = (
          '--------------------------------')
      end
    end
    object bndDishes: TPDBand
      Color = 14745568
      Top = 5
      Height = 2
      Footer.Size = 0
      BandType = btMasterData
      DataSetName = 'Dishes'
      CalcFields = <>
      object memName: TPDMemo
        Left = 0
        Top = 1
        Width = 14
        Height = 1
        Content.Strings = (
          '[DishName]')
      end
      object memQty: TPDMemo
        Left = 14
        Top = 1
        Width = 6
        Height = 1
        Alignment = taRightJustify
        Content.Strings = (
          '[Quantity]')
      end
      object memSum: TPDMemo
        Left = 20
        Top = 1
        Width = 12
        Height = 1
        Alignment = taRightJustify
        Content.Strings = (
          '[PRListSum]')
      end
    end
    object bndDue: TPDBand
      Color = 14737663
      Top = 8
      Height = 2
      Footer.Size = 0
      BandType = btMasterData
      DataSetName = 'BillPay'
      CalcFields = <>
      object memCurrency: TPDMemo
        Left = 0
        Top = 1
        Width = 20
        Height = 1
        Content.Strings = (
          'To pay in [Currency]')
      end
      object memDue: TPDMemo
        Left = 20
        Top = 1
        Width = 12
        Height = 1
        Alignment = taRightJustify
        Content.Strings = (
          '[PriceListSum]')
      end
    end
  end
end
)layout";

const char* const kDemoGraphicReceiptText = R"layout(object TGraphReport
  VersionNo = ''
  object Page1: TGraphPage
    PaperWidth = 80
    PaperHeight = 100
    MarginLeft = 10
    MarginTop = 10
    MarginRight = 10
    MarginBottom = 10
    object Title: TGraphBand
      Kind = 0
      Left = 38
      Top = 0
      Width = 227
      Height = 44
      DataSet = ''
      Condition = ''
      Flags = 0
      object memTitle: TGraphMemo
        Left = 0
        Top = 0
        Width = 200
        Height = 20
        Text = 'Receipt'
        FontName = 'DejaVu Sans'
        FontSize = 10
        FontBold = False
        VCenter = False
        FrameTyp = 0
        FillColor = -1
        Highlight = ''
        HighlightColor = 14737632
        Format = ''
        HideZeros = False
        Flags = 0
        Charset = 0
        Align = 0
        Stretch = 0
      end
      object memRestaurant: TGraphMemo
        Left = 0
        Top = 22
        Width = 227
        Height = 20
        Text = '[RestaurantName]'
        FontName = 'DejaVu Sans'
        FontSize = 10
        FontBold = False
        VCenter = False
        FrameTyp = 0
        FillColor = -1
        Highlight = ''
        HighlightColor = 14737632
        Format = ''
        HideZeros = False
        Flags = 0
        Charset = 0
        Align = 0
        Stretch = 0
      end
    end
    object CheckBand: TGraphBand
      Kind = 5
      Left = 38
      Top = 0
      Width = 227
      Height = 110
      DataSet = 'Orders'
      Condition = ''
      Flags = 0
      object qrCheck: TfrxVQ7QRcode
        Left = 0
        Top = 0
        Width = 100
        Height = 100
        DataField = 'OrderSysName'
        DataSet = 'Orders'
        Text = 'QR Code'
      end
      object memCreator: TGraphMemo
        Left = 110
        Top = 0
        Width = 150
        Height = 20
        Text = 'By [Orders.Creator.Name]'
        FontName = 'DejaVu Sans'
        FontSize = 10
        FontBold = False
        VCenter = False
        FrameTyp = 0
        FillColor = -1
        Highlight = ''
        HighlightColor = 14737632
        Format = ''
        HideZeros = False
        Flags = 0
        Charset = 0
        Align = 0
        Stretch = 0
      end
    end
    object DishesBand: TGraphBand
      Kind = 5
      Left = 38
      Top = 0
      Width = 227
      Height = 22
      DataSet = 'Dishes'
      Condition = ''
      Flags = 0
      object memDishName: TGraphMemo
        Left = 0
        Top = 0
        Width = 150
        Height = 20
        Text = '[Dishes."DishName"]'
        FontName = 'DejaVu Sans'
        FontSize = 10
        FontBold = False
        VCenter = False
        FrameTyp = 0
        FillColor = -1
        Highlight = ''
        HighlightColor = 14737632
        Format = ''
        HideZeros = False
        Flags = 0
        Charset = 0
        Align = 0
        Stretch = 0
      end
      object memDishSum: TGraphMemo
        Left = 150
        Top = 0
        Width = 77
        Height = 20
        Text = '[Dishes."PRListSum"]'
        FontName = 'DejaVu Sans'
        FontSize = 10
        FontBold = False
        VCenter = False
        FrameTyp = 0
        FillColor = -1
        Highlight = ''
        HighlightColor = 14737632
        Format = '%2.2n'
        HideZeros = False
        Flags = 0
        Charset = 0
        Align = 2
        Stretch = 0
      end
    end
    object CountBand: TGraphBand
      Kind = 5
      Left = 38
      Top = 0
      Width = 227
      Height = 20
      DataSet = 'qryCount'
      Condition = ''
      Flags = 0
      object qryCount: TfrxVQ7DocSQLDataSet
        Left = 0
        Top = 0
        Width = 0
        Height = 0
        SQL = 'SELECT count(*) AS n FROM Orders o JOIN Payments p'
        TablesGUID = '{D155745B-894D-4C83-9736-311FBF73889F}'
      end
      object memCount: TGraphMemo
        Left = 0
        Top = 0
        Width = 200
        Height = 20
        Text = 'Rows: [qryCount."n"]'
        FontName = 'DejaVu Sans'
        FontSize = 10
        FontBold = False
        VCenter = False
        FrameTyp = 0
        FillColor = -1
        Highlight = ''
        HighlightColor = 14737632
        Format = ''
        HideZeros = False
        Flags = 0
        Charset = 0
        Align = 0
        Stretch = 0
      end
    end
  end
end
)layout";

}  // namespace vq
