// Inspector data for one test: alias groups and property parameters from
// functions the test gives (the reference data's answer where one is not
// given). Current while it lives, so the fake ends with the test.
#pragma once

#include <functional>
#include <string>

#include "inspector/base/inspectordata.h"

namespace vq::test {

class TFakeInspectorData final : public TvqInspectorData {
 public:
  std::function<bool(TvqAliasGroupRec& rec)> Aliases;
  std::function<void(const std::string& propName, TObject* object, TPropertyParameters& params)> Parameters;
  std::function<std::string()> Language;

  bool AliasGroup(TvqAliasGroupRec& rec) override { return Aliases ? Aliases(rec) : TvqInspectorData::AliasGroup(rec); }
  void PropertyParameters(const std::string& propName, TObject* object, TPropertyParameters& params) override {
    if (Parameters)
      Parameters(propName, object, params);
    else
      TvqInspectorData::PropertyParameters(propName, object, params);
  }
  std::string AliasLanguage() override { return Language ? Language() : TvqInspectorData::AliasLanguage(); }

 private:
  TInspectorDataScope scope_{*this};
};

}  // namespace vq::test
