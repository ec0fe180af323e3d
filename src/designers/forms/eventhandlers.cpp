#include "designers/forms/eventhandlers.h"

#include <algorithm>
#include <cctype>

#include "designers/forms/formevents.h"

namespace vq {

namespace {

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

void TEventHandlersModel::SetHandler(const std::string& name, int typeIndex) {
  handler_ = name;
  typeIndex_ = typeIndex;
}

std::string TEventHandlersModel::Heading() const { return EventHeading(typeIndex_, handler_); }

bool TEventHandlersModel::Compile() {
  std::vector<std::string> program = Lines;
  program.emplace_back("begin");
  program.emplace_back("end.");
  const TScriptCompileResult result = compiler_.Compile(kFormEventsTestScript, program);
  messages_.clear();
  for (const auto* list : {&result.Errors, &result.Warnings, &result.Hints})
    for (const TScriptMessage& m : *list) messages_.push_back(m.Text);
  declared_ = result.Procedures;
  errorLine_ = -1;
  if (!result.Ok && !result.Errors.empty() && result.Errors.front().Position >= 0) {
    // The position counts characters of the program, lines joined by line feeds.
    std::int64_t left = result.Errors.front().Position;
    int line = 0;
    while (line + 1 < static_cast<int>(program.size()) &&
           left > static_cast<std::int64_t>(program[static_cast<size_t>(line)].size())) {
      left -= static_cast<std::int64_t>(program[static_cast<size_t>(line)].size()) + 1;
      ++line;
    }
    errorLine_ = line;
    caretLine_ = line;
    caretColumn_ = static_cast<int>(std::max<std::int64_t>(left, 0));
  }
  return result.Ok;
}

void TEventHandlersModel::Show() {
  if (!Compile()) return;
  const bool declared =
      std::any_of(declared_.begin(), declared_.end(), [&](const std::string& p) { return SameText(p, handler_); });
  if (!declared) {
    AppendHandlerSkeleton(Lines, Heading(), caretLine_, caretColumn_);
    return;
  }
  caretLine_ = std::max(EventHeadingLine(Lines, handler_, typeIndex_), 0);
  caretColumn_ = 0;
}

bool TEventHandlersModel::CanClose() { return Lines.empty() || Compile(); }

void TEventHandlersModel::Save() {
  if (!OnSave) return;
  Compile();
  OnSave();
}

}  // namespace vq
