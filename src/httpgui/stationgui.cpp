#include "httpgui/stationgui.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <pugixml.hpp>

#include "domain/staff/manuser.h"
#include "http/pluginsmgr.h"
#include "httpgui/embeddedwindowview.h"
#include "httpgui/foreignwindows.h"
#include "httpgui/pluginactions.h"
#include "httpgui/startpage.h"
#include "shell/frame/mainframe.h"
#include "shell/frame/program.h"
#include "shell/menus/refmenuview.h"
#include "ui/mdibar.h"

namespace vq {

namespace {

// The GUI plug-in item actions open their forms in; null while none lives.
TStationGUI*& WindowOwner() {
  static TStationGUI* owner = nullptr;
  return owner;
}

// The item actions made from plug-in entries, kept to the end of the program.
std::vector<std::unique_ptr<TVariousItemsPluginsActions>>& ItemActions() {
  static std::vector<std::unique_ptr<TVariousItemsPluginsActions>> actions;
  return actions;
}

void OpenFromItemAction(const std::string& formGUID, const std::string& caption,
                        const std::vector<std::pair<std::string, std::string>>& items) {
  if (WindowOwner() == nullptr)
    AssertFailed("TVariousItemsPluginsActions.openPluginsFormWindow: no owner specified", __FILE__, __LINE__);
  WindowOwner()->OpenPluginForm(formGUID, caption, items);
}

constexpr int kSubmenuFlag = 16;
constexpr int kGroupFlag = 8;

QString FromUtf8(const char* text) { return QString::fromUtf8(text); }

// The actions a menu or the menu bar shows, with whether a separator precedes each.
std::vector<std::pair<QAction*, bool>> Links(QWidget* links) {
  std::vector<std::pair<QAction*, bool>> out;
  bool group = false;
  for (QAction* a : links->actions()) {
    if (a->isSeparator()) {
      group = true;
      continue;
    }
    out.emplace_back(a, group);
    group = false;
  }
  return out;
}

}  // namespace

TStationGUI::TStationGUI(TfmMain& frame, TRefMenu& menu, std::unique_ptr<IForeignWindows> windows)
    : QObject(&frame), frame_(frame), menu_(menu), windows_(std::move(windows)), gate_(std::make_shared<TGate>()) {
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &TStationGUI::Close);
  windows_->OnDestroyed = [this](uint64_t handle) {
    if (TfmEmbeddedWindowView* view = FindView(handle)) view->EmbeddedDestroyed();
  };
  // A click inside an embedded window makes its view the active one, as a
  // click does in the frame's own windows.
  windows_->OnMouseActivated = [this](uint64_t handle) {
    if (TfmEmbeddedWindowView* view = FindView(handle))
      if (auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget())) frame_.MdiArea()->setActiveSubWindow(sub);
  };
  SetStationGUI(this);
  WindowOwner() = this;
  // The menu may outlive this object (or go first): the opener checks that it still lives.
  menu_.SetPluginOpener([gui = QPointer<TStationGUI>(this)](const std::string& guid, const std::string& caption) {
    if (gui) gui->OpenPluginForm(guid, caption);
  });
}

TStationGUI::~TStationGUI() {
  Close();
  SetStationGUI(nullptr);
  if (WindowOwner() == this) WindowOwner() = nullptr;
}

// Calls from HTTP threads wait here for the GUI thread; closing wakes them
// all, so a GUI thread that stops the server never waits on a request that
// waits on it.
struct TStationGUI::TGate {
  std::mutex Lock;
  std::condition_variable Changed;
  bool Closed = false;
  int Waiting = 0;
};

int TStationGUI::WaitingCalls() const {
  std::lock_guard g(gate_->Lock);
  return gate_->Waiting;
}

void TStationGUI::Close() {
  {
    std::lock_guard g(gate_->Lock);
    gate_->Closed = true;
  }
  gate_->Changed.notify_all();
}

void TStationGUI::RunOnGUIThread(const std::function<void()>& work) {
  if (QThread::currentThread() == thread()) {
    work();
    return;
  }
  struct TCall {
    bool Done = false;
    std::exception_ptr Failure;
  };
  auto call = std::make_shared<TCall>();
  std::shared_ptr<TGate> gate = gate_;
  {
    std::lock_guard g(gate->Lock);
    if (gate->Closed) throw Exception("The station is closing");
  }
  QMetaObject::invokeMethod(
      this,
      [gate, call, work] {
        // Closed before it ran: the caller has gone and so has what work refers to.
        {
          std::lock_guard g(gate->Lock);
          if (gate->Closed) return;
        }
        try {
          work();
        } catch (...) {
          call->Failure = std::current_exception();
        }
        {
          std::lock_guard g(gate->Lock);
          call->Done = true;
        }
        gate->Changed.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock g(gate->Lock);
  ++gate->Waiting;
  gate->Changed.wait(g, [&] { return call->Done || gate->Closed; });
  --gate->Waiting;
  if (!call->Done) throw Exception("The station is closing");
  g.unlock();
  if (call->Failure) std::rethrow_exception(call->Failure);
}

std::vector<std::string> TStationGUI::ExchangeUserMenu(const pugi::xml_node& request, pugi::xml_node& answer) {
  std::vector<std::string> made;
  QMenuBar* bar = frame_.menuBar();
  // Applies the menuitem children of element to the item links of target
  // (a menu, or the menu bar when null).
  std::function<void(const pugi::xml_node&, QMenu*)> apply = [&](const pugi::xml_node& element, QMenu* target) {
    for (pugi::xml_node e : element.children("menuitem")) {
      const std::string guid = e.attribute("itemguid").value();
      const int flags = (e.first_child() ? kSubmenuFlag : 0) | (e.attribute("beginsgroup").as_bool() ? kGroupFlag : 0);
      QAction* action = menu_.FindMenuItemByGuid(guid);
      if (action == nullptr) {
        action = menu_.MakeMainMenuItem(guid, target, flags);
        if (target == nullptr) {
          if (flags & kGroupFlag) bar->addSeparator();
          bar->addAction(action);
        }
        made.push_back(guid);
      }
      if (const char* caption = e.attribute("username").value(); *caption != '\0') action->setText(FromUtf8(caption));
      action->setEnabled(e.attribute("itemenabled").as_bool(action->isEnabled()));
      action->setVisible(e.attribute("itemvisible").as_bool(action->isVisible()));
      if (action->menu() != nullptr && action->isVisible()) apply(e, action->menu());
    }
  };
  if (request) apply(request, nullptr);
  std::function<void(QWidget*, pugi::xml_node&)> describe = [&](QWidget* links, pugi::xml_node& into) {
    for (const auto& [action, group] : Links(links)) {
      pugi::xml_node e = into.append_child("menuitem");
      const std::string name = action->objectName().toStdString();
      if (auto guid = menu_.Guids().FindGuidByItem(name)) e.append_attribute("itemguid") = guid->c_str();
      e.append_attribute("itemname") = name.c_str();
      e.append_attribute("username") = action->text().toUtf8().constData();
      e.append_attribute("itemvisible") = action->isVisible();
      e.append_attribute("itemenabled") = action->isEnabled();
      e.append_attribute("beginsgroup") = group;
      if (action->menu() != nullptr) describe(action->menu(), e);
    }
  };
  describe(bar, answer);
  return made;
}

bool TStationGUI::IsWindow(uint64_t handle) { return windows_->IsWindow(handle); }

TfmEmbeddedWindowView* TStationGUI::FindView(uint64_t handle) const {
  for (QMdiSubWindow* sub : frame_.MdiArea()->subWindowList())
    if (auto* view = qobject_cast<TfmEmbeddedWindowView*>(sub->widget()); view && view->Handle() == handle) return view;
  return nullptr;
}

TfmEmbeddedWindowView* TStationGUI::NewView(uint64_t handle, const std::string& caption) {
  auto* view = static_cast<TfmEmbeddedWindowView*>(frame_.openMdiWindow(
      TfmEmbeddedWindowView::staticMetaObject,
      [this](QWidget* owner) { return new TfmEmbeddedWindowView(*windows_, owner); }, -1));
  view->Embed(handle);
  view->setWindowTitle(QString::fromStdString(caption));
  return view;
}

void TStationGUI::OpenWindow(uint64_t handle, const std::string& caption) {
  TfmEmbeddedWindowView* view = FindView(handle);
  if (view == nullptr) view = NewView(handle, caption);
  frame_.MdiBar()->ShowForm(view);
}

void TStationGUI::OpenPluginForm(const std::string& formGUID, const std::string& caption,
                                 const std::vector<std::pair<std::string, std::string>>& items) {
  TVQ7EditorPluginsManager* manager = EditorPluginsManager();
  if (manager == nullptr)
    AssertFailed("TVariousItemsPluginsActions.openPluginsForm no pluginsManager", __FILE__, __LINE__);
  const uintptr_t window = manager->OpenForm(formGUID, PluginOpenFormXML(formGUID, items));
  if (window == 0) return;
  frame_.MdiBar()->ShowForm(NewView(window, caption));
}

void TStationGUI::AddExtensionsEntries(const std::vector<TVQ7PluginMenuInfoItem>& entries) {
  QMenu* extensions = menu_.Menu("bsPlugins");
  if (extensions == nullptr) return;
  std::vector<std::pair<std::string, QString>> forms;  // form GUID, caption; a later entry replaces
  for (const TVQ7PluginMenuInfoItem& e : entries) {
    const QString caption = QString::fromStdU16String(e.menuItemDisplayTxt);
    if (!e.ItemTypes.empty()) {
      auto& action = ItemActions().emplace_back(std::make_unique<TVariousItemsPluginsActions>(
          e.pluginFormGUIDCode, e.ItemTypes, caption.toStdString(), &OpenFromItemAction));
      action->Register();
      continue;
    }
    auto same =
        std::find_if(forms.begin(), forms.end(), [&](const auto& f) { return f.first == e.pluginFormGUIDCode; });
    if (same != forms.end())
      same->second = caption;
    else
      forms.emplace_back(e.pluginFormGUIDCode, caption);
  }
  if (forms.empty()) return;
  if (QAction* dummy = menu_.Action("bbPluginsDummyButton")) dummy->setVisible(false);
  // The buttons are numbered by their line, from 0: "bbPluginButton0000".
  int line = 0;
  for (const auto& [guid, caption] : forms) {
    QAction* action = extensions->addAction(caption);
    action->setObjectName(QString::asprintf("bbPluginButton%.4d", line++));
    connect(action, &QAction::triggered, this,
            [this, guid = guid, caption = caption] { OpenPluginForm(guid, caption.toStdString()); });
  }
}

void InstallStationGUIHook() {
  StationWindowsHook.Set([](TfmMain& frame, TRefMenu& menu, const TLoadStationPlugins& load) {
    auto* gui = new TStationGUI(frame, menu, MakePlatformForeignWindows());
    gui->AddExtensionsEntries(load());
    // The start page's browser keeps its data beside the user's other caches.
    const std::string profile =
        (QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/startpage").toStdString();
    (new TStartPage(frame, "chromium", profile))->Show(InterfaceLanguageTag(), CurrentManUser().FIdent);
  });
}

}  // namespace vq
