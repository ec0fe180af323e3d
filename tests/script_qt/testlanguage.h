// A second interface language for the window tests: a dictionary with the
// given translations listed after the built-in one. The list is emptied
// again (the built-in language active) when the object goes.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/text/localize.h"

namespace vq::test {

struct TTestLanguage {
  explicit TTestLanguage(const std::vector<std::pair<std::string, std::string>>& texts) {
    DictList().Clear();
    auto dictionary = std::make_unique<TDictionary>();
    dictionary->LangName = "Deutsch";
    dictionary->Ext = ".DEU";
    for (const auto& [key, value] : texts) dictionary->AddTranslate(key, value, true);
    DictList().Add(std::move(dictionary));
  }
  ~TTestLanguage() { DictList().Clear(); }
  TTestLanguage(const TTestLanguage&) = delete;
  TTestLanguage& operator=(const TTestLanguage&) = delete;

  // The index ChangeInterfaceLanguage takes for this language.
  static constexpr int kIndex = 1;
};

}  // namespace vq::test
