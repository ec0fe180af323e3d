// In-place controls of two small editors: the trade-group affiliation combo
// (inherited, added, removed, each with its picture) and the large-image
// path editor with its clearing picture button beside the "..." button.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>

#include <string>

namespace vq {

struct TvqEditPropertiesRec;

const TvqEditPropertiesRec* TTradeAffiliationProperties();
const TvqEditPropertiesRec* TvqLargeImagePathProperties();
// The selection rows' cell: read-only captions with "+" (all) and "-" (none).
const TvqEditPropertiesRec* TvqStringValuesSelectProperties();

// The picture of an affiliation value (24 by 13, one per TAffiliationType
// value, drawn once) and its resource name; value 0 for one out of range.
QPixmap AffiliationImage(int value);
const char* AffiliationImageName(int value);
// The affiliation value whose caption in the current language is text; -1 when none.
int AffiliationOfCaption(const std::string& text);

// The three values one may choose (inherited, added, removed), each shown
// by its picture and caption; the caption is the edit value. A fixed list
// drops down on a click anywhere.
class TTradeAffiliationComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TTradeAffiliationComboBox(QWidget* parent = nullptr);
  // The value the control shows: the chosen item's, or, while the text
  // names no listed item, the value whose caption the text is (-1: none).
  int ShownValue() const;
  bool ShowDescriptions = true;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

// A path typed or chosen: button 0 ("...") chooses, button 1 (the
// picture) clears.
class TvqLargeImagePathEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TvqLargeImagePathEdit(QWidget* parent = nullptr);
  // The 10 by 10, 16-colour picture of the clearing button.
  static QPixmap ClearGlyph();

 signals:
  void ButtonClicked(int button);
};

// Binds the affiliation and large-image editors to their settings classes
// and those to their controls, once.
void RegisterSmallEditProperties();

}  // namespace vq
