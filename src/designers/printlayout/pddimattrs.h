// The attributes picker of the print-layout designer ("Attributes"): the
// names a memo's content or a script may use, as a tree (predefined and
// report variables, printer commands, datasets and their fields, and the
// attributes of reference items reached through link fields, loaded when a
// node opens), and the text inserted for the chosen one. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "designers/printlayout/pdtoolwindow.h"

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vq {

class TPDBand;
class TPDReport;

// Text colours of the tree (0x00BBGGRR).
inline constexpr uint32_t kClrFuchsia = 0xFF00FF, kClrMaroon = 0x000080, kClrRed = 0x0000FF, kClrGreen = 0x008000,
                          kClrBlue = 0xFF0000, kClrBlack = 0x000000, kClrTeal = 0x808000;

// What a node stands for.
struct TAttrFieldRec {
  // A name that contributes to the inserted text; false for a grouping node.
  bool IsItem = false;
  // The reference collection the entry links to (0 none); -1 a printer command.
  int32_t Link = 0;
  std::string Caption, Help, Name;
  uint32_t Colour = kClrBlack;
};

struct TAttrNode {
  TAttrFieldRec Rec;
  TAttrNode* Parent = nullptr;
  std::vector<std::unique_ptr<TAttrNode>> Children;
  // The empty child that lets a link be opened before its attributes load.
  bool Placeholder = false;
  bool Expanded = false;
  int Level() const;
  bool HasPlaceholder() const { return Children.size() == 1 && Children[0]->Placeholder; }
  TAttrNode* Child(const std::string& caption) const;
};

// One visible property of a reference collection's items: its band (the
// translated "Other" without one), caption, help and linked collection.
struct TRefAttribute {
  std::string Band, BandHelp, Name, Caption, Help;
  int32_t Link = 0;
};
// The attributes of the items of collection refNo, for the active language.
using TRefAttributeSource = std::function<std::vector<TRefAttribute>(int32_t refNo)>;
// The program's source: the collection (waiting for its load), the alias
// captions and bands of its item class, the collections its links lead to.
std::vector<TRefAttribute> ReferenceAttributes(int32_t refNo);

class TDimAttrsModel {
 public:
  // band may be null (a page's or the report's script): all datasets show.
  TDimAttrsModel(TPDReport* report, TPDBand* band, TRefAttributeSource source);
  void BuildTree();
  bool AllDataSets = false;
  const std::vector<std::unique_ptr<TAttrNode>>& Roots() const { return roots_; }
  TAttrNode* Root(const std::string& caption) const;
  // Opens a node, loading a link's attributes on first use.
  void Expand(TAttrNode* node);
  // Only a node without children can be chosen.
  bool CanChoose(const TAttrNode* node) const { return node && node->Children.empty(); }
  TAttrNode* Chosen = nullptr;
  // The text to insert for the chosen node: "<command>", or the cleaned
  // captions joined by "." (in brackets for content, stopping at the band's
  // own dataset); empty without a choice.
  std::string Result(bool scriptForm) const;

 private:
  void AddDataSet(const std::string& name);
  bool IsBandDataSet(const std::string& name) const;

  TPDReport* report_;
  TPDBand* band_;
  TRefAttributeSource source_;
  std::vector<std::unique_ptr<TAttrNode>> roots_;
};

class TfmPDDimAttrs : public TToolForm {
  Q_OBJECT

 public:
  explicit TfmPDDimAttrs(QWidget* parent = nullptr);
  void Bind(TDimAttrsModel* model);
  // The text to insert, empty when cancelled or nothing was chosen; the
  // picker opens through dialogs (those of the window or model that asks).
  static std::string PickAttribute(TUserDialogs& dialogs, TPDReport* report, TPDBand* band, bool scriptForm);

  QTreeWidget* Tree() const { return tvAttrs_; }

 private:
  void Fill(QTreeWidgetItem* parent, const std::vector<std::unique_ptr<TAttrNode>>& nodes);
  TDimAttrsModel* model_ = nullptr;
  QTreeWidget* tvAttrs_;
  QCheckBox* chkAllDataSets_;
  QPushButton* btnOK_;
};
// true for OK; the model's Chosen is then the choice.
bool ShowDimAttrs(TDimAttrsModel& model);

}  // namespace vq
