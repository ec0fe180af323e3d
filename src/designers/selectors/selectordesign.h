// The selector designer without its window: the pages of one selector group
// that serve one operation and parameter (or one selector alone), each a
// saving panel of buttons on the shared design surface; the palette of the
// items the current page may still take, placing them one by one or all at
// once, the size and grid rules, storing a page on the reference server and
// following what other stations change. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cashscreen/buttonpanel.h"
#include "designers/forms/designalign.h"
#include "domain/meta/reftables.h"
#include "refs/items/refnotify.h"

namespace vq {

struct tErrorDescr;
class TActnCommon;
class TObject;
struct TCommonActionState;
class TFormDesignSurface;
class THallButton;
class TReferentItem;
class TSavingPanel;
class TSelector;
class TSelectorDetail;
class TSelectorGroup;
class TVisualComponent;

extern tErrorDescr eSelectorNoModelSize;     // 588
extern tErrorDescr eSelectorItemsNotOnPage;  // 601
extern tErrorDescr eSelectorItemsNotActive;  // 602

// How a page's layout reaches the reference server.
class ISelectorStore {
 public:
  virtual ~ISelectorStore() = default;
  // The selector's "Form" text ("" when it has none).
  virtual std::string ReadLayout(TSelector* page) = 0;
  // Stores text and the placed buttons' idents; an open reference
  // transaction is committed first. Raises when refused.
  virtual void SaveForm(TSelector* page, const std::vector<std::int32_t>& controls, const std::string& text) = 0;
};

// Through the selector item and "RefSaveSelectorForm".
std::unique_ptr<ISelectorStore> NewReferenceSelectorStore();

// One page of the editor, parallel to its tabs.
struct TSelectorPage {
  TSelector* Selector = nullptr;
  bool Loaded = false;
  std::string Layout;
};

// The buttons Place All makes: size and the grid they fill.
struct TPlaceAllGrid {
  std::int32_t Width = 0, Height = 0, Columns = 0, Rows = 0;
};
// From w = min(155, W - 5) and h = 55 down until count buttons fit or the
// height falls below 20.
TPlaceAllGrid PlaceAllGridFor(std::int32_t pageWidth, std::int32_t pageHeight, std::int32_t count);

// One entry of the palette.
enum class TPaletteKind { TradeGroup, TradeItem, ServiceGroup, Service, ComponentsGroup, Component };
struct TPaletteEntry {
  TPaletteKind Kind = TPaletteKind::TradeGroup;
  std::string Caption;
  std::int32_t Color = 0;
  TTradeObj TradeKind = toNone;
  TReferentItem* Item = nullptr;
  TServiceButtonType Service = sbNone;
  std::string ClassName;
  bool operator==(const TPaletteEntry& other) const {
    return Kind == other.Kind && TradeKind == other.TradeKind && Item == other.Item && Service == other.Service &&
           ClassName == other.ClassName;
  }
};
// The service entry of a kind 1..6 ("Home", "Back", ...; "???" otherwise).
TPaletteEntry ServiceEntry(int kind);

class TSelectorDesign {
 public:
  static constexpr std::int32_t kDropWidth = 100;
  static constexpr std::int32_t kDropHeight = 50;

  explicit TSelectorDesign(std::unique_ptr<ISelectorStore> store);
  ~TSelectorDesign();
  TSelectorDesign(const TSelectorDesign&) = delete;
  TSelectorDesign& operator=(const TSelectorDesign&) = delete;

  // Error 588 naming the group when its model size is not set.
  static void CheckModelSize(TSelectorGroup* group);
  // The collection an operation takes its parameter from (0: none).
  static std::int32_t ParameterCollection(std::int32_t operation);

  // All pages of the group for the operation and parameter, by PageNum. With
  // none, AskYesNoCancel decides: Yes creates one, Cancel answers false (the
  // window closes).
  bool OpenOperation(TSelectorGroup* group, std::int32_t operation, std::int32_t parameter);
  // The selector as the only page.
  void OpenSelector(TSelectorGroup* group, TSelector* selector);

  TSelectorGroup* Group() const { return group_; }
  std::int32_t Operation() const { return operation_; }
  std::int32_t Parameter() const { return parameter_; }
  bool SingleSelector() const { return single_; }
  std::string Caption();

  TSavingPanel* Panel() const { return panel_; }
  // The borderless form that owns the page panel and every component on it.
  TVisualComponent* DesignForm() const { return form_.get(); }
  TFormDesignSurface& Surface() const { return *surface_; }

  // --- pages
  const std::vector<TSelectorPage>& Pages() const { return pages_; }
  int CurrentIndex() const { return current_; }
  TSelector* CurrentSelector() const;
  int PageIndexOf(const TSelector* selector) const;
  // Shows the page (clamped into range) without saving the one shown.
  void ShowPage(int index);
  // Saves the current page first; false (and no change) when that fails.
  bool ChangePage(int index);
  void AddPage(TSelector* selector);
  void RemovePage(TSelector* selector);
  // Creates, names and posts a page after saving the current one.
  bool NewPage();
  // After "Are you sure you want to delete current page?": marks it deleted.
  bool DeleteCurrentPage();
  bool CanDeletePage() const;
  // Main-language (false) or alternative name of the current page: "" without one.
  std::string PageName(bool alternative) const;
  // Saves the page first; then edits and posts the selector and renames the tabs.
  bool SetPageName(bool alternative, const std::string& name);

  // --- state
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  bool Modified() const { return modified_; }
  void SetModified();

  // --- storing
  // Read-only: clears Modified and answers false. Otherwise stores a
  // modified page (601/602 shown, not stopping); false when storing failed.
  bool SaveCurrentPage();
  void RevertCurrentPage();
  // The page's layout text from the panel as it is now.
  std::string CurrentLayoutText() const;

  // --- palette
  bool ShowItemsOnce() const { return showOnce_; }
  void SetShowItemsOnce(bool value);
  std::vector<TPaletteEntry> PaletteRoot() const;
  std::vector<TPaletteEntry> PaletteChildren(const TPaletteEntry& parent) const;
  const std::vector<TReferentItem*>& PaletteGroup(TTradeObj kind) const;
  void RefreshPalette();
  void RebuildPlacedList();
  bool IsPlaced(TReferentItem* item) const;
  std::size_t PaletteItemCount() const;

  // --- placing
  // Arms an entry: the next insertion makes a THallButton (or the entry's
  // component) with its look. Arming the armed one again disarms.
  void Arm(const TPaletteEntry& entry);
  void Disarm();
  const TPaletteEntry* Armed() const { return armed_ ? &armedEntry_ : nullptr; }
  // Makes the armed entry's component at the bounds, as the surface would.
  TVisualComponent* InsertArmed(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
  // Clears the page after "The operation will require clearing ..." and
  // places every palette item in the Place All grid; false when refused.
  bool PlaceAll();
  // After "Are you sure you want to clear the form contents?".
  bool ClearAll();
  // The alignment palette: the selected buttons and components line up with
  // the first selected (never the page, nothing in read-only mode); each
  // moved one stays inside the page. False when nothing moved.
  bool AlignSelection(TDesignAlign mode);
  // Buttons for the function keys the page's type offers that are not on it yet.
  int AddDefaultButtons();
  // A drag from the reference editors over the page: exactly one item whose
  // kind the group's selector type admits.
  bool AcceptsDrop(const std::vector<TReferentItem*>& items) const;
  THallButton* Drop(TReferentItem* item, std::int32_t x, std::int32_t y);
  bool DeleteSelection();

  // --- look and checks
  void SynchronizeButton(THallButton* button);
  void ApplyLook(THallButton* button, TReferentItem* item);
  // Makes ObjIDs positive; with messages shows 601 and 602.
  void ValidateButtons(bool withMessages);
  // The size-change rules for a component the designer changed.
  void CheckBounds(TVisualComponent* component);
  void MouseReleased() { mouseReleased_ = true; }
  void MouseMoved() { mouseReleased_ = false; }
  bool SnapToGrid() const { return snapToGrid_; }
  void SetSnapToGrid(bool value) { snapToGrid_ = value; }
  // Swaps marked buttons between the alarm and the page colour once.
  void Blink();
  // Blinks once a second of the kernel clock has passed since the last blink.
  void Tick(std::int64_t nowMs);
  // After the page colour changed: "Do you want buttons to be of the same color?".
  void PageColorChanged();

  // --- the inspector
  // The selection as the inspector takes it: without the design form, and
  // without the page when other objects are selected with it.
  std::vector<TObject*> InspectedSelection() const;
  // Rows only of the page's kinds of objects; of the page only its colour,
  // size and names; of a button all but its picture and ObjID.
  bool InspectorShows(TObject* object, const std::string& propName) const;
  // Not the page's size, not a character set outside a font.
  static bool InspectorEditable(TObject* object, const std::string& propName);
  // A change of a button's look stops it following its item; every change marks the page.
  void InspectedPropertyChanged(const std::string& propName, const std::vector<TObject*>& objects);

  // --- style and placement templates on the selection
  enum TTemplateCommand { tcSaveStyle, tcLoadStyle, tcSavePlacement, tcLoadPlacement };
  // Caption and enabled state of the command for the selection (loading
  // never in read-only mode).
  void TemplateCommandState(TTemplateCommand command, TCommonActionState& state) const;
  // Runs it on the selection; a load marks the page modified.
  bool RunTemplateCommand(TTemplateCommand command);

  // --- grid steps
  const std::string& GridStepsText() const { return gridStepsText_; }
  // Sorted without duplicates, always with 0, 4 and 8.
  void SetGridStepsText(const std::string& text);
  const std::vector<std::int32_t>& GridSteps() const { return gridSteps_; }
  std::int32_t GridStepValue() const { return gridStep_; }
  void SetGridStepValue(std::int32_t value);
  void AddGridStep(std::int32_t value);
  void RemoveCurrentGridStep();
  static std::string GridStepActionName(std::int32_t step);
  static std::string GridStepButtonName(std::int32_t step);

  // --- other stations
  void SelectorsChanged(const TNotifyArgs& args);
  void DetailsChanged(const TNotifyArgs& args);

  // The user's answers; none answers No (or Cancel).
  std::function<bool(const std::string& question)> Ask;
  // 0 Yes, 1 No, 2 Cancel.
  std::function<int(const std::string& question)> AskYesNoCancel;
  std::function<void(const std::string& text)> ShowError;
  // Pages, palette or state changed (tabs, captions, actions).
  std::function<void()> OnPagesChanged;
  std::function<void()> OnPaletteChanged;
  std::function<void()> OnStateChanged;
  // The panel's children were replaced (the view forgets what it kept of them).
  std::function<void()> OnLayoutLoaded;

 private:
  void Attach(TSelectorGroup* group);
  void Detach();
  bool IsPageOf(TSelector* selector) const;
  void LoadLayout(const std::string& text);
  void StorePage();
  void AfterInsert(TVisualComponent* component);
  void BeforeDelete(TVisualComponent* component);
  void HookButton(THallButton* button);
  void PlaceDetail(TSelectorDetail* detail);
  void UnplaceDetail(TSelectorDetail* detail);
  std::vector<THallButton*> Buttons() const;
  TSelectorDetail* DetailOf(std::int32_t ident) const;
  void PagesChanged() const;
  void PaletteChanged() const;
  void StateChanged() const;

  std::unique_ptr<ISelectorStore> store_;
  std::unique_ptr<TVisualComponent> form_;
  TSavingPanel* panel_ = nullptr;
  std::unique_ptr<TFormDesignSurface> surface_;
  std::unique_ptr<TActnCommon> templates_[4];
  TSelectorGroup* group_ = nullptr;
  std::int32_t operation_ = 0;
  std::int32_t parameter_ = 0;
  bool single_ = false;
  std::vector<TSelectorPage> pages_;
  int current_ = -1;
  bool readOnly_ = false;
  bool modified_ = false;
  int loading_ = 0;
  bool placingAll_ = false;
  bool resizing_ = false;
  bool mouseReleased_ = false;
  bool snapToGrid_ = true;
  bool showOnce_ = false;
  bool askingColour_ = false;
  std::int64_t lastBlink_ = -1;
  std::string gridStepsText_;
  std::vector<std::int32_t> gridSteps_;
  std::int32_t gridStep_ = 0;
  bool armed_ = false;
  TPaletteEntry armedEntry_;
  // The palette groups by trade-object kind (the kind's items).
  std::vector<std::vector<TReferentItem*>> groups_;
  // Details placed on some page of the editor, with their linked items.
  std::unordered_map<TSelectorDetail*, TReferentItem*> placed_;
  std::unordered_map<TReferentItem*, int> placedItems_;
  // While placing all: the page's detail of each item.
  const std::unordered_map<TReferentItem*, TSelectorDetail*>* placingDetails_ = nullptr;
};

}  // namespace vq
