// What the memo and script editor knows of a layout's names: the outer
// begin/end of a stored script, the classification of a bracketed name
// (its content colour and its highlighter class), the coloured spans of a
// memo's content, and the keyword lists of the script highlighter.
// GUI thread only (the layout is not locked).
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace vq {

class TPDBand;
class TPDDataSet;
class TPDReport;

// Without wrap: the text trimmed, its outer "begin" ... "end" dropped when it
// has both (a "var" block stays whole). With wrap a non-empty result is
// stored as "begin " + text + " end".
std::string NormalizeScriptBlock(const std::string& text, bool wrap);
// The length of the "begin " that wrapping adds.
inline constexpr int kScriptWrapHead = 6;

// Names as the edited object's band sees them. Answers are kept per name:
// a content repeats its names, and the layout does not change while its
// memo is being edited.
class TLayoutNameClassifier {
 public:
  TLayoutNameClassifier(TPDReport* report, TPDBand* band);
  enum class TKind {
    Unknown,
    PageVariable,
    Predefined,
    Field,
    DataSet,
    RecCount,
    Aggregate,
    Expression,
    EscapeCommand,
    RecStat,
    Attribute
  };
  TKind Classify(const std::string& name) const;
  // The content colour of a known name (0x00BBGGRR); false for unknown.
  bool ContentColour(const std::string& name, uint32_t& colour) const;
  // The highlighter class of a bracketed name; empty for none.
  std::string ClassName(const std::string& name) const;

 private:
  TKind Lookup(const std::string& name) const;
  // The engine's field reference rule, over the datasets resolved once.
  bool IsFieldPath(const std::string& name) const;
  struct TDataSetName {
    TPDDataSet* Found = nullptr;  // the data source's dataset of that name
    bool Own = false;             // the name names the band's dataset
  };
  const TDataSetName& ResolveDataSet(const std::string& name) const;
  TPDDataSet* FindDataSet(const std::string& name) const;
  mutable std::unordered_map<std::string, TKind> known_;
  mutable std::unordered_map<std::string, TDataSetName> dataSets_;
  TPDReport* report_;
  TPDBand* band_;
  TPDDataSet* dataSet_ = nullptr;
};

// A known name of the content (a bracketed one with its brackets), in UTF-16 offsets.
struct TColourSpan {
  int Start = 0, Length = 0;
  uint32_t Colour = 0;
};
// The names the rich-text colouring asks about (upper-cased), answered by names.
std::function<bool(const QString& upperName, uint32_t& colour)> ContentColourResolver(
    const TLayoutNameClassifier& names);
// The content's pieces as the rich-text colouring colours them.
std::vector<TColourSpan> ContentColourSpans(const QString& text, const TLayoutNameClassifier& names);

// The four keyword lists of the script highlighter, upper-cased for lookup.
struct TScriptKeywordLists {
  std::set<std::string> IVars, DataSetsAndVariables, EscapeCommands, DataSetsRecStat;
};
TScriptKeywordLists BuildScriptKeywordLists(TPDReport* report, TPDBand* band);

// The layout highlighter of bracketed names: a whole bracketed name is one
// token (spaces, dots and non-ASCII letters included) classified by the
// name classifier; its attribute is the one named like its class.
class TSynVQDynaSyn {
 public:
  explicit TSynVQDynaSyn(const TLayoutNameClassifier* classifier) : classifier_(classifier) {}
  void SetLine(const std::string& line) { line_ = line; }
  // The class of a token: a keyword only when it is the whole line.
  std::string TokenClass(const std::string& token) const;
  // The colour of a class's attribute; false when no attribute has that name.
  static bool AttributeColour(const std::string& className, uint32_t& colour);

 private:
  const TLayoutNameClassifier* classifier_;
  std::string line_;
};

}  // namespace vq
