#include "rtl/stringlist.h"

#include <algorithm>

#include "rtl/filer.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"

namespace vq {

namespace {
constexpr const char* kIndexError = "List index out of bounds (%d)";
constexpr const char* kSortedError = "Operation not allowed on sorted list";
constexpr const char* kDuplicateError = "String list does not allow duplicates";
}  // namespace

void TStrings::Error(const char* format, int value) { throw EStringListError(Format(format, {value})); }

TObject* TStrings::GetObject(int) const { return nullptr; }

void TStrings::PutObject(int, TObject*) {}

void TStrings::Put(int index, const std::string& s) {
  UpdateScope update(*this);
  TObject* object = GetObject(index);
  Delete(index);
  InsertObject(index, s, object);
}

void TStrings::InsertObject(int index, const std::string& s, TObject* object) {
  Insert(index, s);
  PutObject(index, object);
}

int TStrings::Add(const std::string& s) {
  const int index = Count();
  Insert(index, s);
  return index;
}

int TStrings::AddObject(const std::string& s, TObject* object) {
  const int index = Add(s);
  PutObject(index, object);
  return index;
}

void TStrings::AddStrings(const TStrings& strings) {
  UpdateScope update(*this);
  for (int i = 0; i < strings.Count(); ++i) AddObject(strings.Get(i), strings.GetObject(i));
}

VQ_BEGIN_CLASS(TStrings)
VQ_END_CLASS

void TStrings::DefineProperties(TFiler& filer) {
  filer.DefineProperty("Strings", MethodOf<&TStrings::ReadData>(this), MethodOf<&TStrings::WriteData>(this),
                       Count() > 0);
}

void TStrings::ReadData(TReader& reader) {
  reader.ReadListBegin();
  UpdateScope update(*this);
  Clear();
  while (!reader.EndOfList()) Add(reader.ReadString());
  reader.ReadListEnd();
}

void TStrings::WriteData(TWriter& writer) {
  writer.WriteListBegin();
  for (int i = 0; i < Count(); ++i) writer.WriteString(Get(i));
  writer.WriteListEnd();
}

VQ_BEGIN_CLASS(TStringList)
VQ_END_CLASS

TStrings::TStrings(const TStrings& other)
    : TPersistent(),
      delimiter_(other.delimiter_),
      quoteChar_(other.quoteChar_),
      nameValueSeparator_(other.nameValueSeparator_),
      strictDelimiter_(other.strictDelimiter_),
      lineBreak_(other.lineBreak_) {}

TStrings& TStrings::operator=(const TStrings& other) {
  delimiter_ = other.delimiter_;
  quoteChar_ = other.quoteChar_;
  nameValueSeparator_ = other.nameValueSeparator_;
  strictDelimiter_ = other.strictDelimiter_;
  lineBreak_ = other.lineBreak_;
  return *this;
}

void TStrings::Assign(TPersistent* source) {
  if (auto* strings = ObjectAs<TStrings>(source)) {
    Assign(*strings);
    return;
  }
  TPersistent::Assign(source);
}

void TStrings::Assign(const TStrings& source) {
  if (&source == this) return;
  UpdateScope update(*this);
  Clear();
  delimiter_ = source.delimiter_;
  quoteChar_ = source.quoteChar_;
  nameValueSeparator_ = source.nameValueSeparator_;
  strictDelimiter_ = source.strictDelimiter_;
  lineBreak_ = source.lineBreak_;
  AddStrings(source);
}

void TStrings::Exchange(int index1, int index2) {
  UpdateScope update(*this);
  const std::string s1 = Get(index1), s2 = Get(index2);
  TObject* o1 = GetObject(index1);
  TObject* o2 = GetObject(index2);
  Put(index1, s2);
  PutObject(index1, o2);
  Put(index2, s1);
  PutObject(index2, o1);
}

void TStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  UpdateScope update(*this);
  const std::string s = Get(curIndex);
  TObject* object = GetObject(curIndex);
  Delete(curIndex);
  InsertObject(newIndex, s, object);
}

int TStrings::IndexOf(std::string_view s) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

bool TStrings::Equals(const TStrings& other) const {
  if (Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Get(i) != other.Get(i)) return false;
  return true;
}

int TStrings::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string s = Get(i);
    const size_t p = s.find(nameValueSeparator_);
    if (p != std::string::npos && CompareStrings(std::string_view(s).substr(0, p), name) == 0) return i;
  }
  return -1;
}

std::string TStrings::Names(int index) const {
  const std::string s = Get(index);
  const size_t p = s.find(nameValueSeparator_);
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::ValueFromIndex(int index) const {
  const std::string s = Get(index);
  const size_t p = s.find(nameValueSeparator_);
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

std::string TStrings::Values(std::string_view name) const {
  const int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStrings::SetValues(std::string_view name, std::string_view value) {
  const int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string line(name);
  line += nameValueSeparator_;
  line += value;
  if (i < 0)
    Add(line);
  else
    ReplaceLine(i, line);
}

void TStrings::SetValueFromIndex(int index, std::string_view value) {
  if (value.empty()) {
    Delete(index);
    return;
  }
  std::string line = Names(index);
  line += nameValueSeparator_;
  line += value;
  ReplaceLine(index, line);
}

std::string TStrings::Text() const {
  std::string s;
  for (int i = 0; i < Count(); ++i) {
    s += Get(i);
    s += lineBreak_;
  }
  return s;
}

void TStrings::SetText(std::string_view text) {
  UpdateScope update(*this);
  Clear();
  size_t i = 0;
  while (i < text.size()) {
    const size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) {
      Add(std::string(text.substr(i)));
      break;
    }
    Add(std::string(text.substr(i, end - i)));
    i = end + 1;
    if (text[end] == '\r' && i < text.size() && text[i] == '\n') ++i;
  }
}

std::string TStrings::Delimited(char delimiter, char quote, bool strict) const {
  const int n = Count();
  if (n == 1 && Get(0).empty()) return std::string(2, quote);
  std::string out;
  for (int i = 0; i < n; ++i) {
    const std::string s = Get(i);
    const bool quoted = std::any_of(s.begin(), s.end(), [&](char c) {
      return c == quote || c == delimiter || c == '\0' || (!strict && static_cast<unsigned char>(c) <= ' ');
    });
    if (i > 0) out += delimiter;
    out += quoted ? AnsiQuotedStr(s, quote) : s;
  }
  return out;
}

void TStrings::SetDelimited(std::string_view text, char delimiter, char quote, bool strict) {
  auto blank = [](char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; };
  UpdateScope update(*this);
  Clear();
  size_t p = 0;
  if (!strict)
    while (p < text.size() && blank(text[p])) ++p;
  while (p < text.size()) {
    if (text[p] == quote) {
      Add(AnsiExtractQuotedStr(text, p, quote));
    } else {
      const size_t start = p;
      // A word ends only where the blank skip below takes over, so every pass advances: a NUL is an
      // ordinary character here, never a word of its own.
      while (p < text.size() && text[p] != delimiter && (strict || !blank(text[p]))) ++p;
      Add(std::string(text.substr(start, p - start)));
    }
    if (!strict)
      while (p < text.size() && blank(text[p])) ++p;
    if (p < text.size() && text[p] == delimiter) {
      if (p + 1 == text.size()) Add(std::string());
      ++p;
      if (!strict)
        while (p < text.size() && blank(text[p])) ++p;
    }
  }
}

std::string TStrings::CommaText() const { return Delimited(',', '"', false); }
void TStrings::SetCommaText(std::string_view text) { SetDelimited(text, ',', '"', false); }
std::string TStrings::DelimitedText() const { return Delimited(delimiter_, quoteChar_, strictDelimiter_); }
void TStrings::SetDelimitedText(std::string_view text) { SetDelimited(text, delimiter_, quoteChar_, strictDelimiter_); }

void TStrings::BeginUpdate() {
  if (updateCount_++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

int TStrings::CompareStrings(std::string_view a, std::string_view b) const { return CompareText(a, b); }

void TStrings::LoadFromStream(TStream& stream) {
  const int64_t size = stream.Size() - stream.Position();
  std::string bytes(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
  stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  std::string_view text = bytes;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  SetText(text);
}

void TStrings::SaveToStream(TStream& stream) const {
  const std::string text = Text();
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TStrings::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TStrings::SaveToFile(const std::string& fileName) const {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

TStringList::TStringList(const TStringList& other)
    : TStrings(other),
      items_(other.items_),
      sorted_(other.sorted_),
      caseSensitive_(other.caseSensitive_),
      duplicates_(other.duplicates_) {}

TStringList& TStringList::operator=(const TStringList& other) {
  if (this != &other) {
    Changing();
    TStrings::operator=(other);
    items_ = other.items_;
    sorted_ = other.sorted_;
    caseSensitive_ = other.caseSensitive_;
    duplicates_ = other.duplicates_;
    Changed();
  }
  return *this;
}

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) Error(kIndexError, index);
}

std::string TStringList::Get(int index) const {
  CheckIndex(index);
  return items_[index].text;
}

TObject* TStringList::GetObject(int index) const {
  CheckIndex(index);
  return items_[index].object;
}

void TStringList::Put(int index, const std::string& s) {
  if (sorted_) throw EStringListError(kSortedError);
  CheckIndex(index);
  Changing();
  items_[index].text = s;
  Changed();
}

void TStringList::PutObject(int index, TObject* object) {
  CheckIndex(index);
  Changing();
  items_[index].object = object;
  Changed();
}

void TStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  items_.clear();
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  Changing();
  items_.erase(items_.begin() + index);
  Changed();
}

void TStringList::InsertItem(int index, const std::string& s, TObject* object) {
  Changing();
  items_.insert(items_.begin() + index, Item{s, object});
  Changed();
}

void TStringList::Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const std::string& s, TObject* object) {
  if (sorted_) throw EStringListError(kSortedError);
  if (index < 0 || index > Count()) Error(kIndexError, index);
  InsertItem(index, s, object);
}

int TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const std::string& s, TObject* object) {
  int index = Count();
  if (sorted_ && Find(s, index)) {
    if (duplicates_ == dupIgnore) return index;
    if (duplicates_ == dupError) throw EStringListError(kDuplicateError);
  }
  InsertItem(index, s, object);
  return index;
}

void TStringList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  std::swap(items_[index1], items_[index2]);
  Changed();
}

int TStringList::IndexOf(std::string_view s) const {
  if (!sorted_) return TStrings::IndexOf(s);
  int index;
  return Find(s, index) ? index : -1;
}

bool TStringList::Find(std::string_view s, int& index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = CompareStrings(items_[mid].text, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) found = true;
    }
  }
  index = lo;
  return found;
}

void TStringList::Sort() {
  Changing();
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const Item& a, const Item& b) { return CompareStrings(a.text, b.text) < 0; });
  Changed();
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare) {
  // The comparison reads the list by index, so sort a permutation first.
  std::vector<int> order(items_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
  Changing();
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  for (int i : order) sorted.push_back(std::move(items_[i]));
  items_ = std::move(sorted);
  Changed();
}

void TStringList::SetSorted(bool value) {
  if (value == sorted_) return;
  if (value) Sort();
  sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == caseSensitive_) return;
  caseSensitive_ = value;
  if (sorted_) Sort();
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  return caseSensitive_ ? CompareStr(a, b) : CompareText(a, b);
}

void TStringList::ReplaceLine(int index, const std::string& s) {
  if (!sorted_) {
    Put(index, s);
    return;
  }
  UpdateScope update(*this);
  TObject* object = GetObject(index);
  Delete(index);
  AddObject(s, object);
}

void TStringList::SetUpdateState(bool updating) {
  if (updating)
    Changing();
  else
    Changed();
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging();
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange();
}

}  // namespace vq
