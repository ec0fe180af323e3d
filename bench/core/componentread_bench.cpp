// Reading a stored form of N buttons (the binary component stream, names
// looked up and set as the reader does) beside making the same N buttons
// with the same names and values directly (ReadStoredFormBaseline). Both pay
// the owner's notifications alike, so the ratio is the reader's own cost: it
// stays flat as N grows when every name lookup costs the same; items per
// second stay flat on both when an insert costs the same however many the
// form owns.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "core/data/componentio.h"
#include "core/data/componentstream.h"
#include "rtl/classes.h"
#include "rtl/streams.h"

namespace vq {

class TBenchButton : public TComponent {
  VQ_OBJECT(TBenchButton, TComponent)
 public:
  explicit TBenchButton(TComponent* owner = nullptr) : TComponent(owner) {}
  std::string FCaption;
  int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
};

class TBenchForm : public TComponent {
  VQ_OBJECT(TBenchForm, TComponent)
 public:
  explicit TBenchForm(TComponent* owner = nullptr) : TComponent(owner) {}
};

VQ_BEGIN_CLASS(TBenchButton)
VQ_PROP(Caption, &TBenchButton::FCaption, &TBenchButton::FCaption);
VQ_PROP(Left, &TBenchButton::FLeft, &TBenchButton::FLeft).Default(0);
VQ_PROP(Top, &TBenchButton::FTop, &TBenchButton::FTop).Default(0);
VQ_PROP(Width, &TBenchButton::FWidth, &TBenchButton::FWidth).Default(0);
VQ_PROP(Height, &TBenchButton::FHeight, &TBenchButton::FHeight).Default(0);
VQ_END_CLASS
VQ_BEGIN_CLASS(TBenchForm)
VQ_END_CLASS

namespace {

// The binary stream of a form of n buttons, made once per size.
const std::string& StoredForm(int n) {
  static std::map<int, std::string> forms;
  std::string& binary = forms[n];
  if (binary.empty()) {
    RegisterClasses({TBenchForm::StaticClass(), TBenchButton::StaticClass()});
    std::string text = "object Form: TBenchForm\r\n";
    for (int i = 0; i < n; ++i)
      text += "  object Button" + std::to_string(i) + ": TBenchButton\r\n    Caption = 'Dish " + std::to_string(i) +
              "'\r\n    Left = " + std::to_string(i % 100 * 10) + "\r\n    Top = " + std::to_string(i / 100 * 2) +
              "\r\n    Width = 80\r\n    Height = 40\r\n  end\r\n";
    text += "end\r\n";
    binary = ComponentTextToBinary(text);
  }
  return binary;
}

void BM_ReadStoredForm(benchmark::State& state) {
  const int n = int(state.range(0));
  const std::string& binary = StoredForm(n);
  for (auto _ : state) {
    TBenchForm form;
    TStringStream stream(binary);
    ReadComponentFromStream(stream, &form, false, nullptr);
    if (form.ComponentCount() != n) state.SkipWithError("the form was not read whole");
    benchmark::DoNotOptimize(form.ComponentCount());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_ReadStoredFormBaseline(benchmark::State& state) {
  const int n = int(state.range(0));
  StoredForm(n);  // the same registrations
  for (auto _ : state) {
    TBenchForm form;
    for (int i = 0; i < n; ++i) {
      auto* button = new TBenchButton(&form);
      button->SetName("Button" + std::to_string(i));
      button->FCaption = "Dish " + std::to_string(i);
      button->FLeft = i % 100 * 10;
      button->FTop = i / 100 * 2;
      button->FWidth = 80;
      button->FHeight = 40;
      button->Loaded();
    }
    benchmark::DoNotOptimize(form.ComponentCount());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

BENCHMARK(BM_ReadStoredForm)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStoredFormBaseline)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
