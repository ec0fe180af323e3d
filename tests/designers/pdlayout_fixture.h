// A small layout for the print-layout designer's dialogs: a report with one
// page over a receipt-like data source ("Dishes" with a dish link, "Pays"),
// a master band over Dishes, the scripted program context, and the screenshot
// helper of the ui tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <tuple>

#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdtrans.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

namespace vq::test {

using uitest::SaveScreenshot;

class PDLayoutFixture : public uitest::GuiFixture {
 protected:
  PDLayoutFixture() {
    RegisterLayoutClasses();
    RegisterPDDataClasses();
    dishes_ = AddDataSet("Dishes", {{"Name", TPDVarType::vtString, 0},
                                    {"Price", TPDVarType::vtFrac, 0},
                                    {"Weight", TPDVarType::vtFloat, 0},
                                    {"Quantity", TPDVarType::vtInteger, 0},
                                    {"Dish", TPDVarType::vtInteger, 8},
                                    {"Dish name", TPDVarType::vtString, 0}});
    pays_ = AddDataSet("Pays", {{"Sum", TPDVarType::vtFrac, 0}, {"Currency", TPDVarType::vtInteger, 0}});
    page_ = report_.AddPage();
    report_.SetDataSource(&source_);
    band_ = new TPDBand(page_);
    band_->SetBandType(btMasterData);
    band_->SetDataSetName("Dishes");
    band_->SetName("bndDishes");
  }

  TPDDataSet* AddDataSet(const std::string& name,
                         std::initializer_list<std::tuple<const char*, TPDVarType, int>> fields) {
    auto* dataSet = new TPDDataSet;
    dataSet->SetName(name);
    dataSet->Caption = name;
    for (auto [field, type, ref] : fields) dataSet->FieldDefs()->AddField(type, field, {}, ref);
    source_.AddDataSet(dataSet);
    return dataSet;
  }

  TScriptedContext context_;
  TPDDataSource source_;
  TPDReport report_;
  TPDDataSet* dishes_;
  TPDDataSet* pays_;
  TPDDocument* page_;
  TPDBand* band_;
};

}  // namespace vq::test
