#include "domain/halls/screenforms.h"

#include <algorithm>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "domain/halls/resolutions.h"
#include "domain/halls/selectors.h"
#include "domain/halls/selectortypes.h"
#include "domain/meta/enumcaptions.h"
#include "domain/model/domaindialogs.h"
#include "domain/model/itemsof.h"
#include "domain/model/newitem.h"
#include "domain/staff/access.h"
#include "refs/items/childreferent.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"

namespace vq {

tErrorDescr eSchemeFormsMissing{
    .Code = 509,
    .Raise = 1,
    .NoLastError = 1,
    .Format =
        "Active Form Scheme '%s' should have at least one Form Instance assigned for each Form "
        "(in any resolution). You should configure %d Forms (%s) yet."};
tErrorDescr eInstanceInScheme{
    .Code = 547,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Form Instance '%s' is used in Form Scheme '%s' and thus can not be deactivated."};
tErrorDescr eInstanceVersionTooLow{
    .Code = 581, .Raise = 1, .NoLastError = 1, .Format = "Form Instance source version %d is less then required (%d)."};
tErrorDescr eInstanceNotTranslated{.Code = 5053,
                                   .Raise = 1,
                                   .NoLastError = 1,
                                   .Format =
                                       "Autotranslated Form Scheme '%s' contains Form Instance '%s' wich is not "
                                       "autotranslated."};
tErrorDescr eFormDetailNotFound{.Code = 4136, .NoLastError = 1, .Format = "Form detail item with Id %d is not found"};

namespace {

// How many missing form names the refusal lists before "...".
constexpr std::size_t kListedMissingForms = 5;

// The forms every complete scheme covers.
bool IsRequiredForm(const TVQ7Form* form) {
  return form->GetIdent() > 0 && form->FIsTerminal && form->FFormType != ftUnknown && form->FFormType != ftUserForm &&
         form->FFormType != ftScreenSaverNote;
}

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  return CutToChars(text, 100);
}

}  // namespace

// --- TVQ7Form

void TVQ7Form::SetParent(TLinkToFormClass value) { SetParentPropValue(this, "Parent", FParent.Value(), value.Value()); }

VQ_BEGIN_CLASS(TVQ7Form)
VQ_PROP(FormClassName, &Self::FFormClassName, &Self::FFormClassName);
VQ_PROP(IsTerminal, &Self::FIsTerminal, &Self::FIsTerminal);
VQ_PROP(FormType, &Self::FFormType, &Self::FFormType);
VQ_PROP(MinSrcVersion, &Self::FMinSrcVersion, &Self::FMinSrcVersion);
VQ_PROP(Parent, &Self::FParent, &Self::SetParent);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TVQ7Forms::TVQ7Forms() : TClassifier(TVQ7Form::StaticClass(), 32, 32) {}

VQ_BEGIN_CLASS(TVQ7Forms)
VQ_END_CLASS

// --- TVQ7FormDetail

TVQ7Form* TVQ7FormDetail::GetFormClassItem() const { return RefItemOf<TVQ7Form>(kFormsRefNo, FFormClass.Value()); }

TVQ7FormType TVQ7FormDetail::GetFormType() const {
  TVQ7Form* form = GetFormClassItem();
  return form ? form->FFormType : ftUnknown;
}

std::string TVQ7FormDetail::GetFormClassName() const {
  TVQ7Form* form = GetFormClassItem();
  return form ? form->FFormClassName : std::string();
}

TDisplayResolution* TVQ7FormDetail::GetResolutionItem() {
  if (resolution_ == nullptr || resolution_->GetIdent() != FResolution.Value()) {
    TReferentCollection* c = GetCollectionByRefNo(kDisplayResolutionsRefNo, true, false);
    resolution_ = c ? ObjectAs<TDisplayResolution>(c->FindItemWait(FResolution.Value(), false)) : nullptr;
  }
  return resolution_;
}

void TVQ7FormDetail::SetFormClass(TLinkToFormClass value) {
  SetParentPropValue(this, "FormClass", FFormClass.Value(), value.Value());
}

void TVQ7FormDetail::SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }

void TVQ7FormDetail::SetFormFlag(int32_t bit, bool value) {
  if (bit < 0 || bit > 7) return;
  if (bit == ffAutoTranslate && value && !GetFormFlag(bit) && InLoadedCollection() &&
      CheckFormCharsetsHook(this, false)) {
    const std::string question = Format(Translate("Form Instance '%s' is marked as autotranslated, but has components "
                                                  "with charset not equal to DEFAULT_CHARSET or MAINLANG_CHARSET, "
                                                  "replace to DEFAULT_CHARSET?"),
                                        {GetCaption(false)});
    if (!ConfirmYesNoHook(question)) return;
    CheckFormCharsetsHook(this, true);
  }
  const uint32_t mask = 1u << bit;
  FFlags = TFormFlags::FromBits(value ? FFlags.Bits() | mask : FFlags.Bits() & ~mask);
}

std::string TVQ7FormDetail::GetFormText() const {
  return "[" + GetEnumCaption(VQ_TYPEINFO(TVQ7FormType), GetFormType()) + "]";
}

std::string TVQ7FormDetail::GetCaption(bool alternative) {
  TDisplayResolution* resolution = GetResolutionItem();
  std::string caption = resolution ? resolution->GetCaption(alternative) : "uknown";
  if (FTouchScreen) caption += " TS";
  const std::string comment = OneLine((alternative ? FAltComment : FComment).Value());
  if (!comment.empty()) caption = caption.empty() ? comment : caption + ": " + comment;
  return caption;
}

bool TVQ7FormDetail::IsUsable() {
  if (!inherited::IsUsable()) return false;
  TVQ7Form* form = GetFormClassItem();
  return form != nullptr && FSrcVersion >= form->FMinSrcVersion;
}

void TVQ7FormDetail::RefreshDerived() {
  inherited::RefreshDerived();
  TVQ7Form* form = GetFormClassItem();
  if (form && FSrcVersion < form->FMinSrcVersion)
    ProcessErrorDescr(eInstanceVersionTooLow, {FSrcVersion, form->FMinSrcVersion});
}

std::vector<TFormScheme*> TVQ7FormDetail::UsingSchemes() {
  std::vector<TFormScheme*> schemes;
  if (!InLoadedCollection()) return schemes;
  ForEachItem<TFormScheme>(kFormSchemesRefNo, [&](TFormScheme* s) {
    if (s->GetStatus() == rsActive && s->HoldsInstance(Ident)) schemes.push_back(s);
  });
  return schemes;
}

void TVQ7FormDetail::ValidateDeactivation() {
  inherited::ValidateDeactivation();
  for (TFormScheme* s : UsingSchemes()) ProcessErrorDescr(eInstanceInScheme, {GetCaption(false), s->GetCaption(false)});
}

void TVQ7FormDetail::Validate() {
  ValidateUnnamed(this);
  for (TFormScheme* s : UsingSchemes())
    if (s->FLangMode == flAuto && !GetFormFlag(ffAutoTranslate))
      ProcessErrorDescr(eInstanceNotTranslated, {s->GetCaption(false), GetCaption(false)});
}

VQ_BEGIN_CLASS(TVQ7FormDetail)
VQ_PROP(FormClass, &Self::FFormClass, &Self::SetFormClass);
VQ_PROP(Resolution, &Self::FResolution, &Self::FResolution);
VQ_PROP(TouchScreen, &Self::FTouchScreen, &Self::FTouchScreen);
VQ_PROP(Comment, &Self::FComment, &Self::FComment);
VQ_PROP(AltComment, &Self::FAltComment, &Self::FAltComment);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(Colors, &Self::FColors, &Self::FColors);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_PROP(SrcVersion, &Self::FSrcVersion, &Self::FSrcVersion);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(ScaleToLarge, &Self::GetFormFlag, &Self::SetFormFlag).Index(ffScaleToLarge).Stored(false);
VQ_PROP(AutoTranslate, &Self::GetFormFlag, &Self::SetFormFlag).Index(ffAutoTranslate).Stored(false);
VQ_PROP(Form, &Self::GetFormText, nullptr).Stored(false);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

void TVQ7NotesStore::InitNew() {
  inherited::InitNew();
  FFlags.Include(ffScaleToLarge);
  FResolution = TLinkToDisplayResolution(2);
}

std::string TVQ7NotesStore::GetCaption(bool alternative) {
  // A note is shown at every resolution: only its comment names it.
  return OneLine((alternative ? FAltComment : FComment).Value());
}

VQ_BEGIN_CLASS(TVQ7NotesStore)
VQ_END_CLASS

TVQ7FormDetails::TVQ7FormDetails() : TClassifier(TVQ7FormDetail::StaticClass(), 64, 64) {}

void TVQ7FormDetails::CollectItemClasses(std::vector<TClass>& list) {
  list.push_back(TVQ7FormDetail::StaticClass());
  list.push_back(TVQ7NotesStore::StaticClass());
}

VQ_BEGIN_CLASS(TVQ7FormDetails)
VQ_END_CLASS

// --- scheme details

TVQ7FormDetail* TFormSchemeDetail::GetFormDetail() {
  if (detail_ == nullptr) detail_ = RefItemOf<TVQ7FormDetail>(kFormDetailsRefNo, Ident);
  return detail_;
}

void TFormSchemeDetail::SetFormTypeID(TLinkToFormItem value) {
  if (value == FFormTypeID) return;
  FFormTypeID = value;
  if (TVQ7FormDetail* instance = RefItemOf<TVQ7FormDetail>(kFormDetailsRefNo, Ident)) {
    FResolution = instance->FResolution;
    FTouchScreen = instance->FTouchScreen;
  } else {
    ProcessErrorDescr(eFormDetailNotFound, {Ident});
  }
}

VQ_BEGIN_CLASS(TFormSchemeDetail)
VQ_PROP(FormTypeID, &Self::FFormTypeID, &Self::SetFormTypeID);
VQ_PROP(Resolution, &Self::FResolution, &Self::FResolution);
VQ_PROP(TouchScreen, &Self::FTouchScreen, &Self::FTouchScreen);
VQ_END_CLASS

TFormSchemeDetails::TFormSchemeDetails() : TFieldedSortCollection(TFormSchemeDetail::StaticClass(), 8, 8) {}

std::string TFormSchemeDetails::GetFieldName(std::string_view propName) const {
  if (propName == "$Imposible$") return "FORMDETAIL";
  if (propName == "$PRNTFIELD$") return "FORMSCHEME";
  return inherited::GetFieldName(propName);
}

VQ_BEGIN_CLASS(TFormSchemeDetails)
VQ_END_CLASS

// --- TFormScheme

TFormScheme::TFormScheme() : FDetails(std::make_unique<TFormSchemeDetails>()) {}
TFormScheme::TFormScheme(int32_t ident)
    : TNamedClassifierItem(ident), FDetails(std::make_unique<TFormSchemeDetails>()) {}
TFormScheme::~TFormScheme() = default;

void TFormScheme::SetDetails(TFormSchemeDetails* value) {
  if (value != FDetails.get()) FDetails->Assign(value);
}

void TFormScheme::SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }

bool TFormScheme::HoldsInstance(int32_t ident) const { return FDetails->FindItem(ident) != nullptr; }

bool TFormScheme::GetMissingForms(std::vector<std::string>* list) {
  std::vector<TVQ7Form*> missing;
  ForEachItem<TVQ7Form>(kFormsRefNo, [&](TVQ7Form* f) {
    if (IsRequiredForm(f)) missing.push_back(f);
  });
  const int32_t count = FDetails->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    // Without a list to fill, stop once the rest cannot cover what is missing.
    if (list == nullptr && int32_t(missing.size()) > count - i) break;
    TVQ7FormDetail* instance = FDetails->At(i)->GetFormDetail();
    TVQ7Form* form = instance ? instance->GetFormClassItem() : nullptr;
    if (form == nullptr) continue;
    if (instance->GetActiveHierarchy()) {
      if (auto at = std::find(missing.begin(), missing.end(), form); at != missing.end()) missing.erase(at);
    } else {
      missing.push_back(form);
    }
  }
  if (list != nullptr) {
    list->clear();
    for (TVQ7Form* f : missing) list->push_back(f->GetCaption(false));
  }
  return !missing.empty();
}

bool TFormScheme::IsUsable() { return inherited::IsUsable() && !GetMissingForms(nullptr); }

void TFormScheme::RefreshDerived() {
  inherited::RefreshDerived();
  std::vector<std::string> missing;
  if (!InLoadedCollection() || !GetMissingForms(&missing)) return;
  std::string names;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i == kListedMissingForms) {
      names += "...";
      break;
    }
    if (i > 0) names += ", ";
    names += missing[i];
  }
  ProcessErrorDescr(eSchemeFormsMissing, {GetCaption(false), int32_t(missing.size()), names});
}

namespace {

bool OffersFormClass(TClass, TReferentItem* candidate) {
  auto* form = ObjectAs<TVQ7Form>(candidate);
  return form != nullptr && IsItemAccessible(form) && form->GetIdent() > 0 && form->FIsTerminal &&
         form->FFormType != ftUnknown && form->FFormType != ftScreenSaverNote;
}

bool OffersSelectorType(TClass, TReferentItem* candidate) { return IsItemAccessible(candidate); }

}  // namespace

int TFormScheme::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  TRefPropType forms;
  forms.RefNo = kFormsRefNo;
  forms.TypeInfo = TypeInfoOf<TFormAssignment>();
  forms.Getter = reinterpret_cast<TPropThunk>(+[](const TObject*, const TPropInfo*) -> int64_t { return 0; });
  forms.Setter = reinterpret_cast<TPropThunk>(+[](TObject*, const TPropInfo*, int64_t) {});
  forms.ItemFilter = &OffersFormClass;
  types.push_back(forms);
  TRefPropType groups;
  groups.RefNo = kSelectorTypesRefNo;
  groups.TypeInfo = TypeInfoOf<TSelectorGroupAffiliation>();
  groups.Getter = reinterpret_cast<TPropThunk>(+[](const TObject* object, const TPropInfo* prop) -> int64_t {
    auto* scheme = ObjectAs<TFormScheme>(const_cast<TObject*>(object));
    TFormSchemeChild* child = scheme != nullptr ? scheme->FindSelectorGroupChild(prop->Index) : nullptr;
    return child != nullptr ? child->FLinkSifr : 0;
  });
  groups.Setter = reinterpret_cast<TPropThunk>(+[](TObject* object, const TPropInfo* prop, int64_t value) {
    if (auto* scheme = ObjectAs<TFormScheme>(object))
      scheme->SetSelectorGroup(prop->Index, static_cast<int32_t>(value));
  });
  groups.ItemFilter = &OffersSelectorType;
  types.push_back(groups);
  return static_cast<int>(types.size());
}

TFormSchemeChild* TFormScheme::FindSelectorGroupChild(int32_t selectorType) const {
  TReferentCollection* children = GetCollectionByRefNo(kFormSchemeChildsRefNo, true, false);
  TReferentCollection* groups = GetCollectionByRefNo(kSelectorGroupsRefNo, true, false);
  if (children == nullptr || groups == nullptr) return nullptr;
  for (int32_t i = 0; i < children->GetCount(); ++i) {
    auto* child = ObjectAs<TFormSchemeChild>(children->Item(i));
    if (child == nullptr || child->FParent.Value() != GetIdent() || child->FLinkRefNo != kSelectorGroupsRefNo) continue;
    auto* group = groups->Find<TSelectorGroup>(child->FLinkSifr);
    if (group != nullptr && group->GetSelectorType() == selectorType) return child;
  }
  return nullptr;
}

void TFormScheme::SetSelectorGroup(int32_t selectorType, int32_t group) {
  if (TFormSchemeChild* child = FindSelectorGroupChild(selectorType)) {
    child->BeginEdit();
    ScopeFail cancel([child] { child->Cancel(); });
    child->FLinkSifr = group;
    child->Post();
    return;
  }
  // No group for a type that has none: nothing to store.
  if (group == 0) return;
  PostNewItem<TFormSchemeChild>(GetCollectionByRefNo(kFormSchemeChildsRefNo, true, true), [&](TFormSchemeChild* child) {
    child->SetParent(TLinkToFormScheme(GetIdent()));
    child->FLinkRefNo = kSelectorGroupsRefNo;
    child->FLinkSifr = group;
  });
}

VQ_BEGIN_CLASS(TFormScheme)
VQ_PROP(Details, &Self::GetDetails, &Self::SetDetails);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_PROP(LangMode, &Self::FLangMode, &Self::FLangMode);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TFormSchemes::TFormSchemes() : TClassifier(TFormScheme::StaticClass(), 16, 16) {}

std::string TFormSchemes::GetFieldName(std::string_view propName) const {
  if (propName == "Details") return "FormSchemeDetails";
  return inherited::GetFieldName(propName);
}

VQ_BEGIN_CLASS(TFormSchemes)
VQ_END_CLASS

// --- scheme children

void TFormSchemeChild::SetParent(TLinkToFormScheme value) {
  SetParentPropValue(this, "Parent", FParent.Value(), value.Value());
}

VQ_BEGIN_CLASS(TFormSchemeChild)
VQ_PROP(Parent, &Self::FParent, &Self::SetParent);
VQ_PROP(LinkSifr, &Self::FLinkSifr, &Self::FLinkSifr);
VQ_PROP(LinkRefNo, &Self::FLinkRefNo, &Self::FLinkRefNo);
VQ_END_CLASS

TFormSchemeChilds::TFormSchemeChilds() : TReferentCollection(TFormSchemeChild::StaticClass(), 16, 16) {}

VQ_BEGIN_CLASS(TFormSchemeChilds)
VQ_END_CLASS

}  // namespace vq
