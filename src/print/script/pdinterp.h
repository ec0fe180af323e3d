// The layout-script interpreter: turns a layout's object scripts, band events
// and band filters into one Pascal program per report, compiles it on the
// script engine, shows the report's datasets to it as record variables and
// its objects as globals, runs the procedure of each event the layout engine
// raises and copies changed record members back into the datasets.
// All layout scripts of the process run one at a time under one task-aware
// lock; compilation runs with task switching off.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "print/pdmain.h"
#include "rtl/classes.h"
#include "rtl/stringlist.h"
#include "script/executor.h"

namespace vq {

namespace script {
class TScriptEngine;
struct TValue;
}  // namespace script

// The executor through which layout scripts reach the namespace registry:
// only the SYS and VQ7 namespaces (exactly those classes) take part.
class Tvq7PrintMaketsScriptExecutor : public script::TCommonScriptExecutor {
 public:
  bool AcceptsNamespace(script::TCommonScriptsNamespace* ns) override;
};

// The program's one print-layouts executor, made on first use.
Tvq7PrintMaketsScriptExecutor& PrintMaketsScriptExecutor();

// How AddObjectScript treats an event: add its procedure to the program, or
// compile it alone (the search for the script that breaks the program).
enum : int { asmBuild = 1, asmTest = 2 };

// The interpreter a report owns. The base holds the state and the event
// plumbing; the engine-specific steps are its virtual operations.
class TPDInterpretator : public TComponent, public TPDReportInterpreter {
  VQ_OBJECT(TPDInterpretator, TComponent)

 public:
  explicit TPDInterpretator(TComponent* owner = nullptr);
  ~TPDInterpretator() override;

  // TPDReportInterpreter
  void RunObjectEvent(const std::string& event) override;
  bool EvaluateFilter(const std::string& event, TPDDataSet& dataSet) override;
  void LayoutLoaded() override { NeedsCompile = true; }

  // Builds and compiles the report's program when NeedsCompile is set. A
  // failure raises "Could not compile script for object ..." for the first
  // script that fails alone, else the compiler's first message.
  virtual void Compile();
  virtual std::string GetFirstError() { return {}; }
  virtual bool AddObjectScript(TPDObject* object, int mode, const std::string& eventPrefix) = 0;
  // The whole program when text is null, else the test program of text.
  virtual void BuildProgram(TPDObject* object, const std::string* text) = 0;
  virtual bool DoCompile() = 0;
  virtual std::string GetCompileMessage() { return {}; }
  virtual void RunEvent(const std::string& event) = 0;
  virtual void BeforeRun() {}
  virtual void StoreRecord(TPDDataSet*) {}
  virtual void LoadRecord(TPDDataSet*) {}
  virtual void PruneDataSets() {}
  // Compiles one script of an object alone (the designer's check). Never
  // raises for script errors: false with the error text and its position
  // counted from the script's first character. Sets NeedsCompile.
  bool TestCompile(TPDObject* object, const std::string& script, std::string& error, int32_t& position) override;
  VarType GetVariable(const std::string& name) override = 0;

  // The dataset a script name means now: the current dataset, the
  // calculated-fields dataset, then the datasets of the current band and its
  // enclosing bands, then the data source's; null when none.
  TPDDataSet* FindDataSet(const std::string& name) const;

  TPDReport* Report = nullptr;
  TPDDataSet* CurrentDataSet = nullptr;
  // The dataset of the band whose scripts the designer edits, its calculated
  // fields merged in: while set it stands for the dataset of its name, so a
  // check sees those fields also when the bands name datasets by caption.
  TPDDataSet* CalcFieldsDataSet = nullptr;
  bool NeedsCompile = true;
  bool NeedsBinding = true;
  // System names of the datasets the program declares and mentions.
  TStringList UsedDataSets;

 protected:
  // Runs one event under the layout-script lock with this report current.
  void Execute(const std::string& event);
  // The data source's datasets the scripts asked for by name; looking a
  // name up in the source translates captions, too slow for every row.
  mutable std::vector<std::pair<std::string, TPDDataSet*>> sourceSets_;
  // Walks the objects in tree order and hands each non-empty event to
  // AddObjectScript; in test mode stops at the first that fails.
  bool CollectScripts(int mode);
  // The text of an object's event ("" for the object's own script).
  std::string EventScript(TPDObject* object, const std::string& eventPrefix) const;
};

// The interpreter over this program's Pascal script engine.
class TIFPSPDInterpretator : public TPDInterpretator {
  VQ_OBJECT(TIFPSPDInterpretator, TPDInterpretator)

 public:
  explicit TIFPSPDInterpretator(TComponent* owner = nullptr);
  ~TIFPSPDInterpretator() override;

  void Compile() override;
  std::string GetFirstError() override;
  bool AddObjectScript(TPDObject* object, int mode, const std::string& eventPrefix) override;
  void BuildProgram(TPDObject* object, const std::string* text) override;
  bool DoCompile() override;
  std::string GetCompileMessage() override;
  void RunEvent(const std::string& event) override;
  void BeforeRun() override;
  void StoreRecord(TPDDataSet* dataSet) override;
  void LoadRecord(TPDDataSet* dataSet) override;
  void PruneDataSets() override;
  bool TestCompile(TPDObject* object, const std::string& script, std::string& error, int32_t& position) override;
  VarType GetVariable(const std::string& name) override;

  // The program text the last BuildProgram wrote.
  const std::string& ProgramText() const { return program_; }
  script::TScriptEngine& Engine() { return *engine_; }

 private:
  struct TRecordInfo {
    std::string SystemName, GlobalName;
    bool HasRecCount = false;
    std::vector<std::string> Members;  // field names, after RecCount
    // The field of each member in the dataset last seen (-1: none there).
    const TPDDataSet* LastDataSet = nullptr;
    int LastFieldCount = -1;
    std::vector<int> Fields;
  };
  void DeclareImports(script::TScriptEngine& engine);
  void DeclareDataSets(script::TScriptEngine& engine);
  // The record of a dataset, with its members' fields in that dataset.
  TRecordInfo* RecordOf(const TPDDataSet& dataSet);
  // The members of the dataset's record variable, in declaration order;
  // null when the program has no such record.
  script::TValue* RecordMembers(const TPDDataSet& dataSet, TRecordInfo*& info);

  std::unique_ptr<script::TScriptEngine> engine_;
  std::string program_;
  std::string firstFailure_;  // the failing event of a test-mode walk
  std::vector<TRecordInfo> records_;
};

// The report whose layout script runs now; null outside a run.
TPDReport* CurrentScriptReport();

// Makes every new report own a TIFPSPDInterpretator (the program's start-up
// routine calls it; ResetLayoutScripts undoes it for tests).
void InstallLayoutScripts();
void ResetLayoutScripts();

}  // namespace vq
