// Value editors that keep a plain text or number but decide what is shown,
// what typed text is accepted, or what a change does: an hour of the day, a
// card-reader device ident, a network name, a value whose 0 counts as empty,
// and the name of an item (system parameter 80: rename, create a copy, or
// ask).
#pragma once

#include <string>

#include "inspector/stdeditors.h"
#include "rtl/hook.h"

namespace vq {

struct tErrorDescr;
extern tErrorDescr eNetNameCharacters;  // 5066

// 0..24 shown and stored; an empty text stores 255 (no hour) and shows empty.
class TFixedHourProperty : public TvqIntegerProperty {
  VQ_PROPERTY_EDITOR(TFixedHourProperty, TvqIntegerProperty);
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
  int GetEditLimit() override { return 2; }
};

// 0 is "Accept any".
class TMCRDeviceIdentPropertyEditor : public TvqIntegerProperty {
  VQ_PROPERTY_EDITOR(TMCRDeviceIdentPropertyEditor, TvqIntegerProperty);
  void GetValueText(std::string& text) override;
  TTypeKind GetPropKind() override { return tkLString; }
};

class TvqIntegerNonZeroProperty : public TvqIntegerProperty {
  VQ_PROPERTY_EDITOR(TvqIntegerNonZeroProperty, TvqIntegerProperty);
  bool IsValueEmpty() override;
};

// No ":" (error 5066); longer than 16 characters is stored with a notice.
class TNetworkNameProperty : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TNetworkNameProperty, TvqStringProperty);
  void internalSetValue(const std::string& value) override;
};
inline Hook<void(const std::string& text)> NetworkNameNoticeHook{[](const std::string&) {}};

// Registers the editors above for their properties, once.
void RegisterValueEditors();

}  // namespace vq
