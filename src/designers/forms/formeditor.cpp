#include "designers/forms/formeditor.h"

#include "designers/forms/formevents.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "cashscreen/gfonts.h"
#include "cashscreen/savingpanel.h"
#include "cashscreen/screenio.h"
#include "core/data/componentstream.h"
#include "core/system/errors.h"
#include "core/text/localize.h"
#include "domain/halls/resolutions.h"
#include "domain/halls/screenforms.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "rtl/workfiles.h"

namespace vq {

tErrorDescr eFormTooHigh{.Code = 606,
                         .Raise = 1,
                         .NoLastError = 1,
                         .Repeat = 1,
                         .Format = "Form height is larger then form instance resolution Y size."};
tErrorDescr eFormTooWide{.Code = 607,
                         .Raise = 1,
                         .NoLastError = 1,
                         .Repeat = 1,
                         .Format = "Form width is larger then form instance resolution X size."};

namespace {

// DEFAULT_CHARSET.
constexpr std::uint8_t kDefaultCharSet = 1;

// Font charsets: properties whose type is named "TFontCharset", and the
// cash-screen fonts' CharSet (a plain byte there). visit answers false to stop.
bool WalkCharsets(TObject* object, const std::function<bool(TObject*, const TPropInfo*)>& visit, int depth = 0) {
  if (!object || depth > 8) return true;
  const bool font = object->ClassType()->InheritsFrom(TGFont::StaticClass());
  for (const TPropInfo* p : object->ClassType()->Properties()) {
    if (!p->HasGetter()) continue;
    if (p->PropType->Kind == tkClass) {
      if (!WalkCharsets(GetObjectProp(object, p), visit, depth + 1)) return false;
    } else if (p->PropType->Name == "TFontCharset" || (font && p->Name == "CharSet")) {
      if (!visit(object, p)) return false;
    }
  }
  return true;
}

bool WalkFormCharsets(TvqStoredForm* form, const std::function<bool(TObject*, const TPropInfo*)>& visit) {
  if (!WalkCharsets(form, visit)) return false;
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (!WalkCharsets(form->Components(i), visit)) return false;
  return true;
}

// A text stream's error names its line ("... on line n"): the position where that line starts.
std::int64_t TextErrorPosition(const std::string& text, const std::string& message) {
  const auto at = message.rfind(" on line ");
  if (at == std::string::npos) return 0;
  int line = std::atoi(message.c_str() + at + 9);
  size_t pos = 0;
  while (--line > 0) {
    const size_t next = text.find('\n', pos);
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  return static_cast<std::int64_t>(pos);
}

}  // namespace

std::vector<std::string> FormPaletteClasses() {
  static const char* const kAll[] = {"TGPanel",
                                     "TGLabel",
                                     "TGButton",
                                     "TGEditor",
                                     "tMenuPanel",
                                     "TGOperationButton",
                                     "TGStaticText",
                                     "TSelectorPanel",
                                     "TVKeyboard",
                                     "TTimeLabel",
                                     "TTimer",
                                     "TGPageControl",
                                     "TGMaskEditor",
                                     "TGDateTimeEditor",
                                     "TQRCodePanel",
                                     "TReportPanel",
                                     "TWebBrowserWindow",
                                     "TGProgressBar",
                                     "TNoticePanelButton"};
  std::vector<std::string> classes;
  for (const char* name : kAll) {
    TClass cls = GetClass(name);
    if ((cls && cls->InheritsFrom(TVisualComponent::StaticClass()) && cls->CanCreateOwned()) ||
        IsNonVisualScreenClass(cls))
      classes.push_back(name);
  }
  return classes;
}

bool ComponentNameTaken(const TComponent* form, const std::string& name) {
  const std::string wanted = LowerCase(name);
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (LowerCase(form->Components(i)->Name()) == wanted) return true;
  return false;
}

std::string ProposeComponentName(const TComponent* form, const std::string& className) {
  const std::string base = "user" + (className.starts_with("T") ? className.substr(1) : className);
  for (int n = 1;; ++n)
    if (const std::string name = base + std::to_string(n); !ComponentNameTaken(form, name)) return name;
}

std::int32_t CentredOffset(std::int32_t area, std::int32_t size) {
  return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(area - size) / 2.0));
}

TFormEditorModel::TFormEditorModel(TVQ7FormDetail* detail, unsigned designOptions)
    : detail_(detail), designOptions_(designOptions), form_(std::make_unique<TvqStoredForm>()) {
  RegisterStoredFormClasses();
  form_->SetName("DesignForm");
  form_->IncludeState(csDesigning);
  surface_ = std::make_unique<TFormDesignSurface>(form_.get());
  // The form itself is never moved or deleted.
  surface_->SetActionLimits(form_.get(), daSelect | daInsertInto | daResize | daShow | daEdit);
  surface_->OnActionCheck = [this](TComponent*, TDesignAction action) { return !readOnly_ || action == daSelect; };
  surface_->Snapshot = [this] { return SaveStoredForm(form_.get(), &events_); };
  surface_->Restore = [this](const std::string& text) {
    RestoreOnExit loading(loading_, true);
    LoadForm(text);
  };
  surface_->OnInserted = [](TVisualComponent* c) {
    c->IncludeState(csDesigning);
    for (int i = 0; i < c->ComponentCount(); ++i) c->Components(i)->IncludeState(csDesigning);
  };
  surface_->OnSizeChanged = [this](TVisualComponent* c) {
    SizeCheck(c);
    // A control that grew beyond the form grows the form.
    if (c != form_.get()) SizeCheck(form_.get());
  };
  if (detail_ && detail_->FResolution.Value() != 0)
    if (TDisplayResolution* r = detail_->GetResolutionItem()) {
      ResolutionWidth = r->FWidth;
      ResolutionHeight = r->FHeight;
    }
}

TFormEditorModel::~TFormEditorModel() = default;

void TFormEditorModel::Load(const std::string& text) {
  surface_->ClearSelection();
  errorPosition_ = -1;
  try {
    // A new instance's empty form; an emptied text view or file is still an error.
    if (text.empty() && !loading_) {
      while (form_->ComponentCount() > 0) delete form_->Components(form_->ComponentCount() - 1);
      events_.Clear();
    } else {
      LoadStoredForm(form_.get(), text, &events_);
    }
  } catch (const EComponentStreamError& e) {
    errorPosition_ = e.Offset >= 0 ? e.Offset : TextErrorPosition(text, e.what());
    throw;
  }
  EnsureEventsStorage();
  NormaliseTwinScriptEvents();
  for (int i = 0; i < form_->ComponentCount(); ++i) form_->Components(i)->IncludeState(csDesigning);
  surface_->SyncGlyphs();
  form_->SetVisible(true);
  form_->SetBounds(0, 0, form_->Width(), form_->Height());
  for (int i = 0; i < form_->ControlCount(); ++i) SizeCheck(form_->Controls(i));
}

void TFormEditorModel::EnsureEventsStorage() {
  eventsTab_ = true;
  if (FindEventStorage(form_.get())) return;
  // Forms of the details below the first scripted ident keep no scripts.
  if (detail_ && detail_->GetIdent() < kFirstScriptedFormIdent) {
    eventsTab_ = false;
    return;
  }
  auto* storage = new TCashFormEventStorage(form_.get());
  storage->SetName("EventsStorage");
}

void TFormEditorModel::NormaliseTwinScriptEvents() {
  TCashFormEventStorage* storage = FindEventStorage(form_.get());
  if (!storage) return;
  std::string text = storage->EventHandlers()->Text();
  const std::string before = text;
  for (int i = 0; i < events_.Count(); ++i) {
    const tEventStorage& binding = events_.Items(i);
    if (binding.Component && binding.PropInfo &&
        binding.Component->ClassType()->FindProperty(binding.PropInfo->Name + "Script"))
      text = NormaliseTwinScriptEvent(text, binding.Name);
  }
  if (text != before) storage->EventHandlers()->SetText(text);
}

void TFormEditorModel::LoadForm(const std::string& text) {
  if (!loading_) formText_ = text;
  Load(text);
  // A new instance has no form yet: the empty design form is its baseline,
  // so OK without a change stays a Cancel.
  if (!loading_ && text.empty()) formText_ = GetFormText();
}

std::string TFormEditorModel::GetFormText() {
  const bool visible = form_->Visible();
  form_->SetVisible(false);
  ScopeExit shown([this, visible] { form_->SetVisible(visible); });
  return SaveStoredForm(form_.get(), &events_);
}

void TFormEditorModel::SizeCheck(TVisualComponent* c) {
  if (checking_ || !c) return;
  checking_ = true;
  TvqStoredForm* form = form_.get();
  if (c == form) {
    std::int32_t w = form->Width(), h = form->Height();
    for (int i = 0; i < form->ControlCount(); ++i) {
      const TVisualComponent* child = form->Controls(i);
      h = std::max(h, child->Top() + child->Height());
      w = std::max(w, child->Left() + child->Width());
    }
    // Growth stops at the resolution; a form already larger keeps its size (the OK refuses it).
    if (ResolutionHeight > 0 && h > ResolutionHeight) h = std::max(form->Height(), ResolutionHeight);
    if (ResolutionWidth > 0 && w > ResolutionWidth) w = std::max(form->Width(), ResolutionWidth);
    if (w != form->Width() || h != form->Height()) form->SetBounds(form->Left(), form->Top(), w, h);
  } else if (ObjectAs<THallButton>(c)) {
    std::int32_t left = c->Left(), top = c->Top(), w = c->Width(), h = c->Height();
    w = std::min(w, form->Width());
    h = std::min(h, form->Height());
    if (left + w > form->Width()) left = form->Width() - w;
    if (top + h > form->Height()) top = form->Height() - h;
    left = std::max(left, 0);
    top = std::max(top, 0);
    if (left != c->Left() || top != c->Top() || w != c->Width() || h != c->Height()) c->SetBounds(left, top, w, h);
  }
  checking_ = false;
}

void TFormEditorModel::CheckResolution() {
  if (ResolutionHeight > 0 && form_->Height() > ResolutionHeight) ProcessErrorDescrNoArgs(eFormTooHigh);
  if (ResolutionWidth > 0 && form_->Width() > ResolutionWidth) ProcessErrorDescrNoArgs(eFormTooWide);
}

bool TFormEditorModel::ApplyChanges(std::int32_t& modalResult) {
  if (readOnly_) return false;
  if (textView_) LoadDFMFromText();
  CheckResolution();
  const std::string text = GetFormText();
  if (text == formText_) {
    modalResult = kFormResultCancel;
    return false;
  }
  formText_ = text;
  return true;
}

void TFormEditorModel::SetTextView(bool on) {
  if (on == textView_) return;
  if (on) {
    LoadTextFromDFM();
    textView_ = true;
    return;
  }
  // A failure leaves the text view, with its error line.
  LoadDFMFromText();
  surface_->ClearUndo();
  textView_ = false;
}

void TFormEditorModel::LoadTextFromDFM() { ViewText = GetFormText(); }

void TFormEditorModel::LoadDFMFromText() {
  RestoreOnExit loading(loading_, true);
  Load(ViewText);
}

int TFormEditorModel::ErrorLine() const {
  if (errorPosition_ < 0) return -1;
  const size_t end = std::min(static_cast<size_t>(errorPosition_), ViewText.size());
  int line = 0;
  for (size_t i = 0; i < end; ++i)
    if (ViewText[i] == '\n') ++line;
  return line;
}

void TFormEditorModel::SaveToFile(const std::string& fileName) { WriteFileDurably(fileName, GetFormText()); }

void TFormEditorModel::LoadDFMFromFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw Exception("Cannot open " + fileName);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  loading_ = true;
  try {
    Load(text);
  } catch (...) {
    loading_ = false;
    const std::int64_t failedAt = errorPosition_;
    Load(formText_);
    errorPosition_ = failedAt;
    throw;
  }
  loading_ = false;
  surface_->ClearUndo();
}

bool TFormEditorModel::AskComponentName(const std::string& className, std::string& name,
                                        const std::function<bool(std::string&)>& ask,
                                        const std::function<void(const std::string&)>& showError) {
  name = ProposeComponentName(form_.get(), className);
  for (;;) {
    if (!ask(name)) return false;
    if (!ComponentNameTaken(form_.get(), name)) return true;
    showError(Format(Translate("''%s'' is not unique component name"), {TVarRec(name)}));
  }
}

bool TFormEditorModel::CheckCharsets(const std::vector<std::uint8_t>& allowed) {
  return WalkFormCharsets(form_.get(), [&](TObject* o, const TPropInfo* p) {
    const auto value = static_cast<std::uint8_t>(GetOrdProp(o, p));
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
  });
}

void TFormEditorModel::SetCharsets(const std::vector<std::uint8_t>& charsets) {
  if (charsets.empty()) throw Exception("No charset given");
  WalkFormCharsets(form_.get(), [&](TObject* o, const TPropInfo* p) {
    if (p->HasSetter()) SetOrdProp(o, p, charsets.front());
    return true;
  });
}

bool CheckFormCharsets(TVQ7FormDetail* detail, const std::vector<std::uint8_t>& allowed) {
  try {
    TFormEditorModel model(detail);
    model.LoadForm(detail->GetBlobString("Form"));
    return model.CheckCharsets(allowed);
  } catch (const std::exception& e) {
    // Auto-translation relies on an answer: a form that can not be loaded passes, and the failure is logged.
    WriteToLog(3,
               Format("Form instance %d: charsets not checked: %s", {TVarRec(detail->GetIdent()), TVarRec(e.what())}));
    return true;
  }
}

void SetFormCharset(TVQ7FormDetail* detail, const std::vector<std::uint8_t>& charsets) {
  TFormEditorModel model(detail);
  model.LoadForm(detail->GetBlobString("Form"));
  model.SetCharsets(charsets);
  detail->SetBlobString("Form", model.GetFormText());
}

bool FormHasForeignCharsets(TVQ7FormDetail* detail, bool replace) {
  if (replace) {
    SetFormCharset(detail, {kDefaultCharSet});
    return true;
  }
  return !CheckFormCharsets(detail, {kDefaultCharSet, ProgramCharSet()});
}

}  // namespace vq
