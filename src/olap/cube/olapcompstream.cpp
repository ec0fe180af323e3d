#include "olap/cube/olapcompstream.h"

#include "core/data/componentio.h"
#include "core/data/componentstream.h"
#include "rtl/streams.h"

namespace vq {

TComponentStreamFormat TestComponentStreamFormat(TStream& stream) {
  const int64_t at = stream.Position();
  const int format = DetectComponentStreamFormat(stream);
  stream.SetPosition(at);
  switch (format) {
    case kComponentStreamBinary:
      return TComponentStreamFormat::Binary;
    case kComponentStreamText:
      return TComponentStreamFormat::Text;
    default:
      return TComponentStreamFormat::Unknown;
  }
}

void WriteComponentAsText(TComponent* component, TStream& stream) {
  const std::string text = ComponentToText(component);
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

std::string ComponentToText(TComponent* component) { return SaveComponentToString(component, nullptr, false); }

void ReadComponentFromStream(TComponent* component, TStream& stream) {
  if (TestComponentStreamFormat(stream) == TComponentStreamFormat::Unknown) return;
  // No handlers are named: a method name in the text binds nothing.
  LoadComponentFromStream(component, stream, kLoadComponentFormsOnly, nullptr);
}

void ReadComponentFromString(TComponent* component, const std::string& text) {
  if (text.empty()) return;
  TStringStream stream(text);
  ReadComponentFromStream(component, stream);
}

}  // namespace vq
