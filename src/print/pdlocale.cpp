#include "print/pdlocale.h"

#include "rtl/sysutils.h"

namespace vq {

namespace {

// Separators and the short formats; month and day names stay the program's
// own (they would need the memo's code page, which a locale cannot know).
struct TLcidEntry {
  uint32_t lcid;
  char decimal, thousand, date, time, list;
  const char* currency;
  uint8_t currencyFormat, negCurrFormat, currencyDecimals;
  const char* shortDate;
  const char* shortTime;
  const char* longTime;
};

constexpr TLcidEntry kLcids[] = {
    {0x0409, '.', ',', '/', ':', ',', "$", 0, 0, 2, "m/d/yyyy", "h:nn AMPM", "h:nn:ss AMPM"},  // en-US
    {0x0809, '.', ',', '/', ':', ',', "\xa3", 0, 1, 2, "dd/mm/yyyy", "hh:nn", "hh:nn:ss"},     // en-GB
    {0x0419, ',', ' ', '.', ':', ';', "p.", 1, 5, 2, "dd.mm.yyyy", "h:nn", "h:nn:ss"},         // ru-RU
    {0x0422, ',', ' ', '.', ':', ';', "grn.", 1, 5, 2, "dd.mm.yyyy", "h:nn", "h:nn:ss"},       // uk-UA
    {0x0423, ',', ' ', '.', ':', ';', "p.", 3, 8, 2, "dd.mm.yyyy", "h:nn", "h:nn:ss"},         // be-BY
    {0x043F, ',', ' ', '.', ':', ';', "T", 0, 1, 2, "dd.mm.yyyy", "h:nn", "h:nn:ss"},          // kk-KZ
    {0x0407, ',', '.', '.', ':', ';', "EUR", 3, 8, 2, "dd.mm.yyyy", "hh:nn", "hh:nn:ss"},      // de-DE
    {0x040C, ',', ' ', '/', ':', ';', "EUR", 3, 8, 2, "dd/mm/yyyy", "hh:nn", "hh:nn:ss"},      // fr-FR
    {0x0410, ',', '.', '/', ':', ';', "EUR", 2, 9, 2, "dd/mm/yyyy", "hh:nn", "hh:nn:ss"},      // it-IT
    {0x0C0A, ',', '.', '/', ':', ';', "EUR", 3, 8, 2, "dd/mm/yyyy", "h:nn", "h:nn:ss"},        // es-ES
    {0x0415, ',', ' ', '.', ':', ';', "zl", 3, 8, 2, "yyyy-mm-dd", "hh:nn", "hh:nn:ss"},       // pl-PL
    {0x0426, ',', ' ', '.', ':', ';', "EUR", 3, 8, 2, "dd.mm.yyyy", "hh:nn", "hh:nn:ss"},      // lv-LV
    {0x0427, ',', ' ', '-', ':', ';', "EUR", 3, 8, 2, "yyyy-mm-dd", "hh:nn", "hh:nn:ss"},      // lt-LT
    {0x0425, ',', ' ', '.', ':', ';', "EUR", 3, 8, 2, "dd.mm.yyyy", "h:nn", "h:nn:ss"},        // et-EE
};

}  // namespace

bool LcidFormatSettings(uint32_t lcid, TFormatSettings& settings) {
  for (const TLcidEntry& e : kLcids) {
    if (e.lcid != lcid) continue;
    settings.DecimalSeparator = e.decimal;
    settings.ThousandSeparator = e.thousand;
    settings.DateSeparator = e.date;
    settings.TimeSeparator = e.time;
    settings.ListSeparator = e.list;
    settings.CurrencyString = e.currency;
    settings.CurrencyFormat = e.currencyFormat;
    settings.NegCurrFormat = e.negCurrFormat;
    settings.CurrencyDecimals = e.currencyDecimals;
    settings.ShortDateFormat = e.shortDate;
    settings.ShortTimeFormat = e.shortTime;
    settings.LongTimeFormat = e.longTime;
    return true;
  }
  return false;
}

}  // namespace vq
