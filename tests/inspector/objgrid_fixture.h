// Four sample objects for the object grid tests: names, counts and prices
// that sort differently by text and by value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fixtures.h"
#include "inspector/grid/objgrid.h"
#include "ui/ui_fixture.h"

namespace vq::test {

class ObjectGridSamples : public uitest::GuiFixture {
 protected:
  ObjectGridSamples() {
    RegisterStandardPropertyEditors();
    for (int i = 0; i < 4; ++i) {
      samples_.push_back(std::make_unique<TSample>());
      objects_.push_back(samples_.back().get());
    }
    const char* names[] = {"pear", "Apple", "fig", "banana"};
    const int counts[] = {10, 9, 100, 2};
    const std::int64_t prices[] = {123400, 9900, 50, 1000000};  // hundredths
    for (int i = 0; i < 4; ++i) {
      samples_[size_t(i)]->FName = names[i];
      samples_[size_t(i)]->FCount = counts[i];
      samples_[size_t(i)]->FPrice = TMoney(prices[i]);
    }
  }
  std::vector<std::string> ColumnTexts(TvqObjectGrid& grid, const std::string& prop) {
    std::vector<std::string> out;
    TvqPropertyColumn* c = grid.FindPropertyColumn(prop);
    for (int r = 0; r < grid.RowCount(); ++r) out.push_back(grid.CellText(r, c));
    return out;
  }
  std::vector<std::unique_ptr<TSample>> samples_;
  std::vector<TObject*> objects_;
};

}  // namespace vq::test
