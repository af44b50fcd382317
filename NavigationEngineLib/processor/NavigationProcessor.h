#pragma once
// CNavigationProcessor: the threaded module that holds the loaded design. It owns the navigation
// engine of the design (one at a time, called only on this thread), the design's kind and file,
// the 14 design location handles made from the engine after a load, and the design's reference
// surface list; its thread body is the design-load loop. The grade program's processor derives
// from it and adds the guidance cycle and the message handlers.
//
// Loading: a request creates the engine and runs its LoadDesign at once; the loop then calls
// ContinueLoading once per turn without waiting, handling one queued message between two turns
// (so positions, a new request or an unload get in), until the engine is loaded or fails. Every
// request ends in exactly one configuration change 6 whose parameter is the load status
// (ELoadStatus). An engine dropped before it finished (a new request, an unload) never reports.
//
// Memory: a load goes on only while the design memory budget (CDesignMemoryBudget, which stands
// in for the free address space) has at least kMinimumFreeBytes left.

#include <array>
#include <memory>
#include <string>

#include "NavigationEngineLib/engines/NavigationEngine.h"
#include "NavigationEngineLib/processor/NavigationEngineFactory.h"
#include "SharedLib/threads/ThreadedModule.h"

class CDesignFileDetails;
class CReferenceSurfaceList;

// The parameter of configuration change 6.
enum ELoadStatus : unsigned {
  eLoadStatusLoaded = 0,
  eLoadStatusUnloaded = 1,    // no design requested
  eLoadStatusLoadFailed = 2,  // the engine failed to load the file
  eLoadStatusOutOfMemory = 3,
  eLoadStatusNoEngine = 4,        // no engine could be made for the kind
  eLoadStatusNoEngineInStep = 5,  // a load step found no engine
  eLoadStatusSurfaceProblem = 6,  // loaded, but the reference surface list has its flag set
  eLoadStatusLoadDesignTwo = 7,   // LoadDesign answered 2
};

class CNavigationProcessor : public CThreadedModule {
 public:
  static constexpr DWORD kThreadNumber = 16;
  static constexpr int kLocationHandleCount = 14;
  static constexpr uint64_t kMinimumFreeBytes = 307200;
  static constexpr DWORD kIdleWaitMs = 1000;
  static constexpr int kDesignLoadFinishedChange = 6;
  static constexpr int kSelectedElementChange = 7;

  CNavigationProcessor(HANDLE startEvent, bool has3DSensors);
  ~CNavigationProcessor() override;

  DWORD GetThreadNumber() const override { return kThreadNumber; }
  // The design-load loop.
  void ThreadBody() override;

  // One turn of the loop after its wait: a step of the load in progress. Module thread (tests
  // call it).
  void RunLoadTurn();
  // An engine exists that has not finished loading.
  bool IsLoading() const { return m_pEngine && !m_pEngine->m_bLoaded; }
  // An engine exists that has finished loading.
  bool IsDesignLoaded() const { return m_pEngine && m_pEngine->m_bLoaded; }

  // Handles a load or unload request (steps that every processor shares).
  void ProcessDesignLoadRequest(const CDesignFileDetails& details);

  virtual void OnDesignLoaded();
  virtual void OnDesignLoadFinished(unsigned status);
  virtual void UnloadDesign();
  // Creates the engine for m_nDesignType and starts its load: 0 success, 1 no engine made, else
  // what LoadDesign answered.
  virtual int InitializeNavigationEngine();
  // The reference surface list of a design that carries none.
  virtual std::shared_ptr<CReferenceSurfaceList> GetDefaultReferenceSurfaceList() = 0;
  // The site-wide drawing backdrop, asked for as the loop starts; nothing here.
  virtual void RequestGlobalBackdrop(bool flag);
  // After a request: drop the guidable lines the processor holds; nothing here.
  virtual void ReleaseGuidableLines();
  // Whether the free design memory allows the load to go on.
  static bool HasMemoryForDesign();

  void LoadDesignStep();
  // Times and runs LoadDesign; a failure unloads the design.
  int StartDesignLoad();

  const std::shared_ptr<CNavigationEngine>& GetEngine() const { return m_pEngine; }
  int GetDesignType() const { return m_nDesignType; }
  const std::string& GetDesignFile() const { return m_strDesignFile; }
  const std::shared_ptr<const CReferenceSurfaceList>& GetReferenceSurfaces() const { return m_pReferenceSurfaces; }
  CDesignLocationHandle* GetLocationHandle(int index) const { return m_aLocationHandles[index].get(); }
  bool IsLoadCancelled() const { return m_bLoadCancelled; }
  CNavigationEngineFactory& GetEngineFactory() { return m_factory; }

 protected:
  // Publishes configuration change `change` with the parameter.
  static void PublishConfigurationChange(int change, unsigned parameter);
  void CreateLocationHandles();
  // A request that made no engine: configuration change 6 with the status and the training
  // jump of an unload. The grade program stores the design's registry values first.
  virtual void OnDesignRequestWithoutEngine(unsigned status);

  const bool m_bHas3DSensors;
  CNavigationEngineFactory m_factory;
  std::shared_ptr<CNavigationEngine> m_pEngine;
  int m_nDesignType = 0;
  std::string m_strDesignFile;
  std::array<std::shared_ptr<CDesignLocationHandle>, kLocationHandleCount> m_aLocationHandles;
  std::shared_ptr<const CReferenceSurfaceList> m_pReferenceSurfaces;
  bool m_bLoadCancelled = false;
  // Ticks around the last LoadDesign call, for the log of OnDesignLoaded.
  DWORD m_dwLoadStartTick = 0;
  DWORD m_dwLoadEndTick = 0;
};
