#include "refedit/transfer/clipboard.h"

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QMetaObject>
#include <QMimeData>
#include <QWidget>
#include <random>

#include "refedit/views/itemstate.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"

namespace vq {
namespace {

void PutLE32(std::string& out, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

int32_t GetLE32(std::string_view in, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(in[at + size_t(i)]);
  return static_cast<int32_t>(v);
}

class TQtClipStore : public IClipStore {
 public:
  void Write(const std::string& items, const std::string& app) override {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return;
    auto* data = new QMimeData;
    data->setData(kClipFormatItems, QByteArray(items.data(), qsizetype(items.size())));
    data->setData(kClipFormatApp, QByteArray(app.data(), qsizetype(app.size())));
    clipboard->setMimeData(data);
  }
  bool Read(std::string& items, std::string& app) override {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (data == nullptr || !data->hasFormat(kClipFormatItems) || !data->hasFormat(kClipFormatApp)) return false;
    items = data->data(kClipFormatItems).toStdString();
    app = data->data(kClipFormatApp).toStdString();
    return true;
  }
  void Clear() override {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->clear();
  }
};

class TMemClipStore : public IClipStore {
 public:
  void Write(const std::string& items, const std::string& app) override {
    items_ = items;
    app_ = app;
    full_ = true;
  }
  bool Read(std::string& items, std::string& app) override {
    if (!full_) return false;
    items = items_;
    app = app_;
    return true;
  }
  void Clear() override { full_ = false; }

 private:
  std::string items_, app_;
  bool full_ = false;
};

uint32_t RandomToken() {
  std::random_device device;
  std::uniform_int_distribution<uint32_t> any;
  return any(device);
}

}  // namespace

std::vector<TClipEntry> ClipEntriesOf(const std::vector<TReferentItem*>& list) {
  std::vector<TClipEntry> entries;
  entries.reserve(list.size());
  for (TReferentItem* item : list) {
    if (item == nullptr) continue;
    TReferentCollection* collection = item->GetCollection();
    // The number is 16-bit and travels sign-extended.
    const int32_t refNo = collection != nullptr ? static_cast<int16_t>(collection->GetRefID()) : 0;
    entries.push_back({item->GetIdent(), refNo});
  }
  return entries;
}

std::string WriteClipBlock(uint8_t kind, const std::vector<TClipEntry>& entries) {
  std::string block;
  block.reserve(1 + 8 * entries.size());
  block.push_back(static_cast<char>(kind));
  for (const TClipEntry& e : entries) {
    PutLE32(block, e.Ident);
    PutLE32(block, e.RefNo);
  }
  return block;
}

bool ReadClipBlock(std::string_view block, uint8_t& kind, std::vector<TClipEntry>& entries) {
  if (block.empty() || (block.size() - 1) % 8 != 0) return false;
  const auto k = static_cast<uint8_t>(block[0]);
  if (k != ckCopied && k != ckCut) return false;
  kind = k;
  entries.clear();
  for (size_t at = 1; at < block.size(); at += 8) entries.push_back({GetLE32(block, at), GetLE32(block, at + 4)});
  return true;
}

std::string WriteAppBlock(uint32_t token) {
  std::string block;
  PutLE32(block, static_cast<int32_t>(token));
  return block;
}

std::unique_ptr<IClipStore> MakeQtClipStore() { return std::make_unique<TQtClipStore>(); }
std::unique_ptr<IClipStore> MakeMemoryClipStore() { return std::make_unique<TMemClipStore>(); }

void DefaultPostCutMarks() {
  for (QWidget* w : QApplication::allWidgets())
    if (qobject_cast<TfmRefEditView*>(w) != nullptr)
      QCoreApplication::postEvent(w, new QEvent(static_cast<QEvent::Type>(wmCutMarks)));
}

// The clipboard's change signal, while the processor lives.
struct TvqCopyPasteProcessor::TWatch {
  QMetaObject::Connection connection;
  ~TWatch() { QObject::disconnect(connection); }
};

TvqCopyPasteProcessor::TvqCopyPasteProcessor(std::unique_ptr<IClipStore> store, uint32_t token)
    : store_(std::move(store)), watch_(std::make_unique<TWatch>()), token_(token) {}

TvqCopyPasteProcessor::~TvqCopyPasteProcessor() = default;

void TvqCopyPasteProcessor::CopyToClipboard(uint8_t kind, const std::vector<TReferentItem*>& list) {
  std::vector<TClipEntry> entries = ClipEntriesOf(list);
  if (entries.empty()) return;
  entries_ = std::move(entries);
  const uint8_t before = kind_;
  kind_ = kind;
  written_ = WriteClipBlock(kind, entries_);
  store_->Write(written_, WriteAppBlock(token_));
  // A cut replaced by a copy (or a new cut) changes the marks.
  if (before == ckCut || kind == ckCut) PostCutMarksHook();
}

bool TvqCopyPasteProcessor::HasOwnContent() {
  std::string items, app;
  if (kind_ == ckNone || !store_->Read(items, app)) return false;
  return app == WriteAppBlock(token_) && items == written_;
}

void TvqCopyPasteProcessor::ClearIfOwn() {
  if (!HasOwnContent()) return;
  store_->Clear();
  // A store that reports its own change has already forgotten the entries.
  ClipboardChanged();
}

void TvqCopyPasteProcessor::ClipboardChanged() {
  if (kind_ == ckNone || HasOwnContent()) return;
  const uint8_t before = kind_;
  kind_ = ckNone;
  entries_.clear();
  written_.clear();
  if (before == ckCut) PostCutMarksHook();
}

void TvqCopyPasteProcessor::WatchQtClipboard() {
  QObject::disconnect(watch_->connection);
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    watch_->connection = QObject::connect(clipboard, &QClipboard::dataChanged, [this] { ClipboardChanged(); });
}

TClipEntry TvqCopyPasteProcessor::GetEntry(int index) const {
  if (index < 0 || index >= EntryCount()) return {};
  return entries_[size_t(index)];
}

TReferentItem* TvqCopyPasteProcessor::GetEntryItem(int index) const {
  const TClipEntry e = GetEntry(index);
  if (index < 0 || index >= EntryCount() || e.RefNo == 0) return nullptr;
  TReferentCollection* collection = CollectionByRefNo(e.RefNo);
  if (collection == nullptr) return nullptr;
  return collection->Find(e.Ident);
}

int TvqCopyPasteProcessor::IndexOfItem(const TReferentItem* item) const {
  if (item == nullptr) return -1;
  TReferentCollection* collection = item->GetCollection();
  const int32_t refNo = collection != nullptr ? static_cast<int16_t>(collection->GetRefID()) : 0;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].Ident == item->GetIdent() && entries_[i].RefNo == refNo) return static_cast<int>(i);
  return -1;
}

TvqCopyPasteProcessor& GetCopyPasteProcessor() {
  static std::unique_ptr<TvqCopyPasteProcessor> processor = [] {
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    auto made = std::make_unique<TvqCopyPasteProcessor>(gui ? MakeQtClipStore() : MakeMemoryClipStore(), RandomToken());
    if (gui) made->WatchQtClipboard();
    return made;
  }();
  return *processor;
}

int GetItemStateWithCut(TReferentItem* item, bool withLockMark) {
  if (GetCopyPasteProcessor().IsCut(item)) return 5;
  return GetItemStateIndex(item, withLockMark);
}

std::vector<TReferentItem*>& GetDragItems() {
  static std::vector<TReferentItem*> items;
  return items;
}

TDragSource& GetDragSource() {
  static TDragSource source;
  return source;
}

}  // namespace vq
