#pragma once
// The navigation engine factory: one row per design kind (the kind codes of ENavigationEngineKind),
// in kind order, each naming its engine class and, once that engine is built, how to make it.
// Kind 0 makes no engine and says nothing; a kind outside 0..9 logs the error
// "Attempted to initialise unknown Navigation Engine type."; a row left without a maker (a test's
// SetMaker with none) logs that and makes none, so the request ends like one for a kind without
// an engine.
//
// The processor holds one factory; tests replace a row to load designs through an engine of
// their own.

#include <functional>
#include <memory>
#include <string>

#include "NavigationEngineLib/engines/NavigationEngine.h"

// What some engines take at construction.
struct CNavigationEngineArguments {
  std::string m_strMasterAlignmentName;  // string resource 20049, "Master Alignment"
  double m_dFeatureResolution = 0.001;   // RoadingEngine FeatureResolution
  double m_dDCJumpThreshold = 0;         // Navigation DCJumpThreshold
};

class CNavigationEngineFactory {
 public:
  using EngineMaker = std::function<std::shared_ptr<CNavigationEngine>(const CNavigationEngineArguments&)>;
  static constexpr int kKindCount = 10;

  // The program's rows.
  CNavigationEngineFactory();

  // Replaces the maker of a kind (1 to 9); others are ignored. For tests: the program keeps its rows.
  void SetMaker(int kind, EngineMaker maker);
  // The engine for the kind, or null (see above).
  std::shared_ptr<CNavigationEngine> Create(int kind, const CNavigationEngineArguments& arguments) const;
  // The engine class of a kind 1 to 9; empty otherwise.
  static const char* GetEngineClassName(int kind);

 private:
  EngineMaker m_aMakers[kKindCount];
};
