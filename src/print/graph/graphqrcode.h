// The QR Code object of graphic documents: a text typed in or taken from a
// dataset field of the current record, printed as a symbol at error
// correction level 3 (Q). Its properties are kept in the stored text like
// those of every registered class.
#pragma once

#include <cstdint>
#include <string>

#include "print/graph/graphreport.h"
#include "rtl/object.h"

namespace vq {

// An object of the class registry too, so that scripts can hold it.
class TfrxVQ7QRcode : public TObject, public TGraphObject {
  VQ_OBJECT(TfrxVQ7QRcode, TObject)

 public:
  static constexpr const char* kDescription = "VQ7 QR code";
  static constexpr uint8_t kLevel = 3;

  TfrxVQ7QRcode();
  const char* ClassName() const override { return "TfrxVQ7QRcode"; }
  bool PrepareItem(TGraphReport& report, TGraphItem& item) override;

  std::string Text() const { return Property("Text"); }
  void SetText(const std::string& text) { SetProperty("Text", text); }
  std::string DataSet() const { return Property("DataSet"); }
  void SetDataSet(const std::string& name) { SetProperty("DataSet", name); }
  std::string DataField() const { return Property("DataField"); }
  void SetDataField(const std::string& name) { SetProperty("DataField", name); }

 private:
  std::string Property(const std::string& name) const;
  void SetProperty(const std::string& name, const std::string& value);
};

// Adds the object to the classes a stored document may name; at start-up.
void RegisterQRCodeObject();

}  // namespace vq
