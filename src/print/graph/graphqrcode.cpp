#include "print/graph/graphqrcode.h"

#include <memory>

namespace vq {

TfrxVQ7QRcode::TfrxVQ7QRcode() { SetText("QR Code"); }

std::string TfrxVQ7QRcode::Property(const std::string& name) const {
  auto it = Extra.find(name);
  return it == Extra.end() ? std::string() : GraphUnquotedText(it->second);
}

void TfrxVQ7QRcode::SetProperty(const std::string& name, const std::string& value) {
  if (value.empty() && name != "Text")
    Extra.erase(name);
  else
    Extra[name] = GraphQuotedText(value);
}

bool TfrxVQ7QRcode::PrepareItem(TGraphReport& report, TGraphItem& item) {
  // Bound to a field, the symbol shows the current record's value.
  if (!DataSet().empty() && !DataField().empty())
    SetText(report.Evaluate(DataSet() + ".\"" + DataField() + "\"").AsText());
  item.Type = TGraphItem::Kind::QRCode;
  item.Text = Text();
  return true;
}

VQ_BEGIN_CLASS(TfrxVQ7QRcode)
VQ_END_CLASS

void RegisterQRCodeObject() {
  RegisterGraphObjectClass("TfrxVQ7QRcode", [] { return std::make_unique<TfrxVQ7QRcode>(); });
}

}  // namespace vq
