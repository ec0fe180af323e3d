// A generated reference world: every collection of the creation table gets a
// few items whose stored published properties (nested lists and string lists
// included) carry generated values. The world survives a save to SQL and a
// fresh load, and the net object stream, with every stored value equal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "domain/settings/parameters.h"
#include "loader_fixture.h"
#include "localdb/refsql/itemsaveloadsql.h"
#include "localdb/refsql/propconv.h"
#include "localdb/refsql/schemagen.h"
#include "localdb/sqlite/sqlitedrv.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refload/sqlcustprp.h"
#include "refload/sqltemplates.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "rtl/classes.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

constexpr int32_t kItemsPerCollection = 3;
constexpr int32_t kElementsPerList = 2;
constexpr const char* kWorldAlias = "vq7world";

// A value spread over the range of an ordinal type.
int64_t OrdinalValue(const TPropInfo* p, uint32_t seed) {
  const TTypeInfo* t = p->PropType;
  switch (p->Kind) {
    case tkSet: {
      const TTypeInfo* e = t->CompType;
      const int64_t lo = e ? e->MinValue : 0, hi = e ? std::min<int64_t>(e->MaxValue, 31) : 7;
      int64_t bits = 0;
      for (int64_t b = lo; b <= hi; ++b)
        if ((seed >> (b % 13)) & 1u) bits |= int64_t(1) << b;
      return bits;
    }
    case tkInt64:
      return int64_t(seed) * 1000003 + 7;
    default: {
      const int64_t lo = t->MinValue, hi = t->MaxValue;
      if (hi > lo && hi - lo < 100000) return lo + int64_t(seed % uint64_t(hi - lo + 1));
      return 1 + seed % 90000;
    }
  }
}

std::string TextValue(const TPropInfo* p, uint32_t seed) {
  std::string text = "v" + std::to_string(seed) + " 'q;" + p->Name.substr(0, 3);
  if (p->PropType->MaxLength > 0 && int(text.size()) > p->PropType->MaxLength)
    text.resize(size_t(p->PropType->MaxLength));
  return text;
}

// Fills every stored published property that can be written; a setter that
// refuses its value keeps what it had. Nested lists get a few elements; an
// element's property kept in its owner column carries the owner's ident.
void Fill(TObject* object, uint32_t seed, const TFieldedSortCollection* list = nullptr, int32_t owner = 0) {
  uint32_t n = seed;
  const std::string ownerColumn = list ? list->GetFieldName("$PRNTFIELD$") : std::string();
  for (const TPropInfo* p : object->ClassType()->Properties()) {
    n = n * 2654435761u + 97;
    if (!p->HasGetter() || !IsStoredProp(object, p)) continue;
    try {
      if (list && SameText(list->GetFieldName(p->Name), ownerColumn)) {
        if (p->HasSetter() && p->Family == TValueFamily::Ordinal) SetInt64Prop(object, p, owner);
        continue;
      }
      if (p->Kind == tkClass) {
        TObject* value = GetObjectProp(object, p);
        if (auto* elements = ObjectAs<TFieldedSortCollection>(value); elements && !list) {
          auto* self = ObjectAs<TIdentItem>(object);
          for (int32_t k = 1; k <= kElementsPerList; ++k)
            Fill(elements->CreateItem(int32_t(n % 50) + k * 100), n + k, elements, self ? self->GetIdent() : 0);
        } else if (auto* lines = ObjectAs<TStrings>(value)) {
          lines->SetText("first " + std::to_string(n % 100) + "\r\nsecond");
        }
        continue;
      }
      if (!p->HasSetter()) continue;
      switch (p->Family) {
        case TValueFamily::Ordinal:
          SetInt64Prop(object, p, OrdinalValue(p, n));
          break;
        case TValueFamily::Float:
          SetFloatProp(object, p, double(n % 1000) + 0.25);
          break;
        case TValueFamily::String:
          SetStrProp(object, p, TextValue(p, n));
          break;
        default:
          break;
      }
    } catch (const std::exception&) {
    }
  }
}

// Every stored published property of an object as text, nested lists and
// string lists included.
std::string Snapshot(TObject* object) {
  std::ostringstream out;
  for (const TPropInfo* p : object->ClassType()->Properties()) {
    if (!p->HasGetter() || !IsStoredProp(object, p)) continue;
    out << ' ' << p->Name << '=';
    try {
      switch (p->Family) {
        case TValueFamily::Ordinal:
          out << GetInt64Prop(object, p);
          break;
        case TValueFamily::Float: {
          char buffer[40];
          std::snprintf(buffer, sizeof buffer, "%.17g", GetFloatProp(object, p));
          out << buffer;
          break;
        }
        case TValueFamily::String:
          out << '[' << GetStrProp(object, p) << ']';
          break;
        case TValueFamily::Object: {
          TObject* value = GetObjectProp(object, p);
          if (auto* list = ObjectAs<TFieldedSortCollection>(value)) {
            out << '{';
            for (int32_t i = 0; i < list->GetCount(); ++i)
              out << list->GetItem(i)->GetIdent() << ':' << Snapshot(list->GetItem(i)) << ';';
            out << '}';
          } else if (auto* lines = ObjectAs<TStrings>(value)) {
            out << '[' << lines->Text() << ']';
          }
          break;
        }
        default:
          break;
      }
    } catch (const std::exception& e) {
      out << "!" << e.what();
    }
  }
  return out.str();
}

bool HasLoaderTemplate(TClass itemClass) {
  for (const TLoaderSQLTemplate& t : LoaderSQLTemplates())
    if (TClass cls = GetClass(t.ItemClass); cls && itemClass->InheritsFrom(cls)) return true;
  return false;
}

using TWorld = std::map<std::string, std::vector<std::string>>;

class WorldTest : public LoaderFixture {
 protected:
  WorldTest() {
    RegisterSQLiteKinds();
    CreateReferences("REFSRV", 0);
    TAllReferences* all = AllReferences();
    for (int i = 0; all && i < all->Count(); ++i) {
      TReferentCollection* c = all->GetCollection(i);
      if (c->GetItemClass() == nullptr || c->GetTableName().empty()) continue;
      collections_.push_back(c);
    }
    uint32_t seed = 1;
    for (TReferentCollection* c : collections_) {
      for (int32_t ident = 1; ident <= kItemsPerCollection; ++ident) {
        auto* item = static_cast<TReferentItem*>(c->CreateItem(ident));
        item->SetFlag(TReferentItem::rfLoading, true);
        Fill(item, seed++ * 7919u);
        item->SetFlag(TReferentItem::rfLoading, false);
      }
      c->MarkLoaded();
    }
  }
  ~WorldTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  TWorld Take() const {
    TWorld world;
    for (TReferentCollection* c : collections_) {
      std::vector<std::string>& items = world[c->GetNameText()];
      for (int32_t i = 0; i < c->GetCount(); ++i) {
        auto* item = c->Item(i);
        if (item->GetIdent() <= 0) continue;  // roots are made by their classifiers
        items.push_back(std::string(item->GetRealClass()->ClassName()) + '#' + std::to_string(item->GetIdent()) +
                        Snapshot(item));
      }
    }
    return world;
  }

  std::vector<TReferentCollection*> collections_;
  std::filesystem::path dir_ = std::filesystem::temp_directory_path() / ("vq_world_" + std::to_string(::getpid()));
};

// The collections whose items differ, each with its first differing item.
std::string Differences(const TWorld& before, const TWorld& after) {
  std::string report;
  int count = 0;
  for (const auto& [name, items] : before) {
    auto it = after.find(name);
    const std::vector<std::string> none;
    const std::vector<std::string>& again = it == after.end() ? none : it->second;
    if (items == again) continue;
    ++count;
    size_t k = 0;
    while (k < items.size() && k < again.size() && items[k] == again[k]) ++k;
    report += "\n" + name + ": " + std::to_string(items.size()) + " -> " + std::to_string(again.size()) + " items";
    if (k < items.size()) report += "\n  before: " + items[k];
    if (k < again.size()) report += "\n  after:  " + again[k];
  }
  return count == 0 ? std::string() : std::to_string(count) + " collections differ:" + report;
}

TEST_F(WorldTest, EveryCollectionIsFilled) {
  const TWorld world = Take();
  EXPECT_GT(world.size(), 150u);
  for (const auto& [name, items] : world) EXPECT_EQ(items.size(), size_t(kItemsPerCollection)) << name;
}

TEST_F(WorldTest, SavedToSQLAndLoadedBackEqual) {
  const TWorld before = Take();
  std::filesystem::create_directories(dir_);
  const std::string file = (dir_ / "world.db").string();
  const TVQDBIntf& driver = TvqdbSQLiteCMN::Class();
  driver.createVQDataBase(file, "");
  driver.OpenDBAlias(file, "", kWorldAlias);
  ScopeExit close([&] { driver.CloseDBAlias(kWorldAlias); });
  std::vector<TSchemaTable> tables;
  int32_t generator = 20000;
  // Kept out: REFTABLES, which is also the database's own table of
  // generators, and the classes with rows under composite keys, which the
  // loader's statement templates serve from tables of their own.
  std::vector<TReferentCollection*> stored;
  for (TReferentCollection* c : collections_)
    if (!SameText(c->GetTableName(), "REFTABLES") && !HasLoaderTemplate(c->GetItemClass())) stored.push_back(c);
  for (TReferentCollection* c : stored) {
    TSchemaTable t;
    t.TableName = c->GetTableName();
    t.ItemClass = c->GetItemClass();
    t.Collection = c;
    t.RefNo = c->GetRefID();
    t.Generator = ++generator;
    t.SkipProperties = PropertiesWithoutColumnForm(t.ItemClass);
    tables.push_back(t);
  }
  CreateSchema(driver, kWorldAlias, tables, "vq7.abs", 806050010);
  // The custom-property store of the start-up keeps some items' data in
  // tables of its own, written through the loader's statements.
  RegisterLoaderSQLTemplates();
  for (const std::string& ddl : CustomPropertyTablesDDL()) driver.executeCommand(kWorldAlias, ddl, {});
  IPtr<IItemSaveLoadIntf> intf(new TItemSaveLoadIntf(&driver, true, nullptr, kWorldAlias));
  for (TReferentCollection* c : stored)
    for (int32_t i = 0; i < c->GetCount(); ++i) {
      auto* item = c->Item(i);
      if (item->GetIdent() > 0) intf->saveItem(item);
    }
  for (TReferentCollection* c : stored) c->FreeAll();
  for (TReferentCollection* c : stored) EXPECT_TRUE(intf->loadCollection(c, nullptr)) << c->GetNameText();
  EXPECT_GT(stored.size(), 150u);
  EXPECT_EQ(Differences(before, Take()), "");
}

TEST_F(WorldTest, StreamedThroughTheNetObjectStreamEqual) {
  // A server-only parameter's text never travels: the stream carries "[N/A]".
  for (TReferentCollection* c : collections_)
    for (int32_t i = 0; i < c->GetCount(); ++i)
      if (auto* p = ObjectAs<TParameter>(c->Item(i)); p && p->FFlags.Contains(pfServerSideOnly))
        p->FStringValue = dynstr255("[N/A]");
  const TWorld before = Take();
  std::vector<std::string> bytes;
  for (TReferentCollection* c : collections_) {
    TStringStream s;
    WriteObjectToNetStream(c, nullptr, s, "*");
    bytes.push_back(s.DataString());
  }
  for (TReferentCollection* c : collections_) {
    c->FreeAll();
    c->MarkUnloaded();
  }
  for (size_t i = 0; i < collections_.size(); ++i)
    EXPECT_TRUE(NetStringToObject(*collections_[i], bytes[i])) << collections_[i]->GetNameText();
  for (TReferentCollection* c : collections_) c->MarkLoaded();
  EXPECT_EQ(Differences(before, Take()), "");
}

}  // namespace
}  // namespace vq::test
