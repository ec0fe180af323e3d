// The check format the demo's receipt viewer shows receipts with, as the
// cash stations store it: caption, session, dish, modifier, discount, void,
// printed-check, cash-payment and empty lines.
#include "refserv/demo/demodata.h"

namespace vq {

const char* const kDemoReceiptCheckFormat = R"fmt(object ReceiptFormat: TDfmFormat
  Color = 12632256
  BorderColor = 8421504
  Left = 0
  Top = 0
  Height = 158
  ShadowWidth = 0
  BorderWidth = 0
  Transparent = True
  HorAlign = thCenter
  VerAlign = tvCenter
  ImageType = 0
  ImageIndex = 0
  ColorScheme.Color = 16777215
  ColorScheme.FontColor = 0
  ColorScheme.SelColor = 8388608
  ColorScheme.SelFontColor = 16777215
  PrintedScheme.Color = 12648384
  PrintedScheme.FontColor = 0
  PrintedScheme.SelColor = 8437888
  PrintedScheme.SelFontColor = 16777215
  FixedScheme.Color = -16777092
  FixedScheme.FontColor = -16777091
  FixedScheme.SelColor = -16777090
  FixedScheme.SelFontColor = -16777089
  ClosedScheme.Color = -16777100
  ClosedScheme.FontColor = -16777099
  ClosedScheme.SelColor = -16777098
  ClosedScheme.SelFontColor = -16777097
  DeletedScheme.Color = -16777096
  DeletedScheme.FontColor = -16777095
  DeletedScheme.SelColor = -16777094
  DeletedScheme.SelFontColor = -16777093
  object ltCaption: TLineFormat
    Color = 8404992
    BorderColor = 8421504
    Left = 0
    Top = 0
    Width = 300
    Height = 22
    ShadowWidth = 0
    BorderWidth = 0
    BorderType = []
    WoScheme = True
    Line = 21
    LineName = 'ltCaption'
    object TFieldFormat
      Color = 16777215
      BorderColor = 8421504
      Left = 0
      Top = 0
      Width = 300
      Height = 22
      ShadowWidth = 0
      BorderWidth = 0
      BorderType = []
      Font.FontType = ftProp16
      Font.Color = 16777215
      HorAlign = thCenter
      FieldName = 'Caption'
    end
  end
  object ltSession: TLineFormat
    Color = 13828095
    BorderColor = 8421504
    Left = 0
    Top = 22
    Width = 300
    Height = 18
    ShadowWidth = 0
    BorderWidth = 1
    BorderType = [btBottom]
    Numerate = False
    Line = 2
    LineName = 'ltSession'
    object TFieldFormat
      Color = 16777215
      BorderColor = 8421504
      Left = 0
      Top = 0
      Width = 120
      Height = 18
      ShadowWidth = 0
      BorderWidth = 0
      BorderType = []
      Font.Color = 0
      Text = 'Guests'
    end
    object TFieldFormat
      Color = 16777215
      BorderColor = 8421504
      Left = 120
      Top = 0
      Width = 80
      Height = 18
      ShadowWidth = 0
      BorderWidth = 0
      BorderType = []
      Font.Color = 0
      Prefix = 'Started'
      FieldName = 'StartService'
      Format = 'Time'
    end
  end
  object ltDish: TLineFormat
    Color = 13828095
    BorderColor = 8421504
    Left = 0
    Top = 40
    Width = 300
    Height = 20
    ShadowWidth = 0
    BorderWidth = 0
    BorderType = []
    Line = 3
    LineName = 'ltDish'
    object TFieldFormat
      Color = 16777215
      BorderColor = 8421504
      Left = 0
      Top = 0
      Width = 24
      Height = 20
      ShadowWidth = 0
      BorderWidth = 0
      BorderType = []
      Font.Color = 0
      HorAlign = thRight
      FieldName = 'Number'
    end
    object TFieldFormat
      Color = 16777215
      BorderColor = 8421504
      Left = 30
      Top = 0
      Width = 160
      Height = 20
      ShadowWidth = 0
      BorderWidth = 0
      BorderType = []
      Font.Color = 0
      FieldName = 'Name'
      WordWrap = True
    end
    object TFieldFormat
      Color = 16777215
      BorderColor = 8421504
      Left = 190
      Top = 0
      Width = 40
      Height = 20
      ShadowWidth = 0
      BorderWidth = 0
      BorderType = []
      Font.Color = 0
      FieldName = 'Quantity'
      Format = 'QntFormat'
      DotForInt = True
    end
    object TFieldFormat
      Color = 16777215
      BorderColor = 8421504
      Left = 220
      Top = 0
      Width = 70
      Height = 20
      ShadowWidth = 0
      BorderWidth = 0
      BorderType = []
      Font.Color = 0
      HorAlign = thRight
      FieldName = 'PRListSum'
      HideZeros = True
    end
  end
  object ltFreeModiCont: TLineFormat
    Color = 13828095
    BorderColor = 8421504
    Left = 0
    Top = 60
    Width = 300
    Height = 16
    ShadowWidth = 0
    BorderWidth = 0
    BorderType = []
    Line = 6
    LineName = 'ltFreeModiCont'
    object TCycleFormat
      Color = 16777175
      BorderColor = 8421504
      Left = 30
      Top = 0
      Width = 240
      Height = 16
      ShadowWidth = 0
      BorderWidth = 0
      BorderType = []
      object TFieldFormat
        Color = 16777215
        BorderColor = 8421504
        Left = 0
        Top = 0
        Width = 80
        Height = 16
        ShadowWidth = 0
        BorderWidth = 0
        BorderType = []
        AutoSize = astPure
        Font.Color = 0
        FieldName = 'Name'
      end
      object TFieldFormat
        Color = 16777215
        BorderColor = 8421504
        Left = 80
        Top = 0
        Width = 20
        Height = 16
        ShadowWidth = 0
        BorderWidth = 0
        BorderType = []
        Font.Color = 0
        Prefix = 'x'
        FieldName = 'ModiCnt'
        HideZeros = True
      end
    end
  end
  object ltDiscountCont: TLineFormat
    Color = 13828095
    BorderColor = 8421504
    Left = 0
    Top = 76
    Width = 300
    Height = 16
    ShadowWidth = 0
    BorderWidth = 0
    BorderType = []
    Line = 7
    LineName = 'ltDiscountCont'
    object TFieldFormat
      Color = 16777215
      BorderColor = 8421504
      Left = 30
      Top = 0
      Width = 160
      Height = 16
      ShadowWidth = 0
      BorderWidth = 0
      BorderType = []
      Font.Color = 0
      FieldName = 'Name'
    end
    object TFieldFormat
      Color = 16777215
      BorderColor = 8421504
      Left = 220
      Top = 0
      Width = 70
      Height = 16
      ShadowWidth = 0
      BorderWidth = 0
      BorderType = []
      Font.Color = 0
      HorAlign = thRight
      FieldName = 'CalcAmount'
      Format = 'Unsigned'
    end
  end
  object ltVoid: TLineFormat
    Color = 13828095
    BorderColor = 8421504
    Left = 0
    Top = 92
    Width = 300
    Height = 16
    ShadowWidth = 0
    BorderWidth = 0
    BorderType = []
    Line = 9
    LineName = 'ltVoid'
    object TFieldFormat
      Color = 16777215
      BorderColor = 8421504
      Left = 30
      Top = 0
      Width = 160
      Height = 16
      ShadowWidth = 0
      BorderWidth = 0
      BorderType = []
      Font.Color = 0
      Prefix = 'Void:'
      FieldName = 'Name'
    end
    object TImageListFormat
      Color = 16777215
      BorderColor = 8421504
      Left = 200
      Top = 0
      Width = 40
      Height = 16
      ShadowWidth = 0
      BorderWidth = 0
      BorderType = []
      Items = <
        item
          FieldName = 'Printed'
          ImageIndex = 12
          Margin = 2
        end>
    end
  end
  object ltCheck: TLineFormat
    Color = 13828095
    BorderColor = 8421504
    Left = 0
    Top = 108
    Width = 300
    Height = 20
    ShadowWidth = 0
    BorderWidth = 0
    BorderType = []
    Numerate = False
    Line = 18
    LineName = 'ltCheck'
    object TFieldFormat
      Color = 16777215
      BorderColor = 8421504
      Left = 0
      Top = 0
      Width = 150
      Height = 20
      ShadowWidth = 0
      BorderWidth = 0
      BorderType = []
      Font.Color = 0
      Prefix = 'Receipt'
      FieldName = 'CheckNum'
    end
    object TFieldFormat
      Color = 16777215
      BorderColor = 8421504
      Left = 150
      Top = 0
      Width = 150
      Height = 20
      ShadowWidth = 0
      BorderWidth = 0
      BorderType = []
      Font.Color = 0
      FieldName = 'CloseDateTime'
      Format = 'DateTime'
    end
  end
  object ltCashPay: TLineFormat
    Color = 13828095
    BorderColor = 8421504
    Left = 0
    Top = 128
    Width = 300
    Height = 18
    ShadowWidth = 0
    BorderWidth = 0
    BorderType = []
    Numerate = False
    Line = 14
    LineName = 'ltCashPay'
    object TFieldFormat
      Color = 16777215
      BorderColor = 8421504
      Left = 30
      Top = 0
      Width = 160
      Height = 18
      ShadowWidth = 0
      BorderWidth = 0
      BorderType = []
      Font.Color = 0
      FieldName = 'Name'
    end
    object TFieldFormat
      Color = 16777215
      BorderColor = 8421504
      Left = 220
      Top = 0
      Width = 70
      Height = 18
      ShadowWidth = 0
      BorderWidth = 0
      BorderType = []
      Font.Color = 0
      HorAlign = thRight
      FieldName = 'OriginalSum'
    end
  end
  object ltEmptyLine: TLineFormat
    Color = 13828095
    BorderColor = 8421504
    Left = 0
    Top = 146
    Width = 300
    Height = 12
    ShadowWidth = 0
    BorderWidth = 0
    BorderType = []
    Numerate = False
    Line = 1
    LineName = 'ltEmptyLine'
    object TFieldFormat
      Color = 16777215
      BorderColor = 8421504
      Left = 0
      Top = 0
      Width = 60
      Height = 12
      ShadowWidth = 0
      BorderWidth = 0
      BorderType = []
      Font.Color = 0
      FieldName = 'SeatName'
    end
  end
end
)fmt";

}  // namespace vq
