#pragma once
// The design loader ("DesignLoaderThread"): the paving program's one reader of designs and
// linework from the storage card. On a load request it asks every subscriber through two tracked
// notifications (0, then 1; 5000 ms each, a time-out counting as a reply), then reads a ".JXD"
// paged surface design (its engine, its embedded linework and the ".jxl" linework beside it) or a
// ".JXL" linework design, and publishes the entity stores, the engine, the master alignment, the
// integer drawing space and the start position. Every load ends in configuration change 6 with
// the load status; a load that fails also takes the previous design away (an empty kind-0 store,
// an engine message without engine), so nothing keeps following a design the operator was told
// is gone. It also loads the root folder's linework as the background, keeps the machine inside
// the drawing space and unloads a paged design when the card goes.
//
// Design paths come from outside (the operator's choice, the stored current design): a path is
// opened only when it lies below the data root.
//
// Threads: everything runs on the module thread; stores, engines and lines leave only inside
// published messages and are never changed after that.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kavren/guidance/IntegerSpaceFitter.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/threads/ThreadedModule.h"

class C3DSolution;
class CGraphicalEntityStore;
class CGraphicalEntityStoreMessage;
class CGuidableLine;
class CLoadDesignMessage;
class CNamedAlignmentNameList;
class CNavigationEngine;
class CRemovableStorageDeviceEvent;
class CSimpleStream;
class CTrackedNotificationReplyMessage;

namespace kavren {

struct SDesignLoaderSources {
  // The folder designs and the background linework lie in; GetRootFolder without a source.
  std::function<std::string()> m_dataRoot;
  // The newest guidable line (the latest-value store), for the guidance-line view's points.
  std::function<std::shared_ptr<const CGuidableLine>()> m_latestGuidableLine;
  // Makes the engine of a paged surface design; the paged surface engine without a source.
  std::function<std::shared_ptr<CNavigationEngine>()> m_createEngine;
};

// The load statuses that configuration change 6 carries.
enum EDesignLoadStatus : unsigned {
  eDesignLoaded = 0,
  eDesignUnloaded = 1,
  eDesignLoadError = 2,
  eDesignOutOfMemory = 3,
  eDesignLoadAborted = 5,
  eDesignRefusedByEngine = 7,
  eDesignStorageNotOpened = 8,
};

// The linework files of a folder ("*.jxl" without the "*.avoid.jxl" avoidance files, letter case
// ignored), as full paths in the order of the folder search.
std::vector<std::string> ListLineworkFiles(const std::string& folder);

using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;
using CSimpleUIEventMessage = CSimpleMessage<ESimpleUIEvent, unsigned int>;

class CDesignLoaderThread
    : public CSubscribingObject<
          MaxRate<CLoadDesignMessage,
                  MaxRate<CTrackedNotificationReplyMessage,
                          MaxRate<C3DSolution, MaxRate<CSimpleUIEventMessage, MaxRate<CRemovableStorageDeviceEvent>>>>>,
          CThreadedModule> {
 public:
  static constexpr DWORD kThreadNumber = 46;
  static constexpr DWORD kNotificationTimeoutMs = 5000;
  static constexpr LONG kBeforeUnloadNotification = 0;
  static constexpr LONG kBeforeLoadNotification = 1;

  CDesignLoaderThread(HANDLE startEvent, SDesignLoaderSources sources);
  ~CDesignLoaderThread() override;

  std::string GetThreadName() const override { return "DesignLoaderThread"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CLoadDesignMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationReplyMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const C3DSolution> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleUIEventMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) override;
  void ThreadBody() override;

  // Module thread (tests call them): the background linework of the data root, and the load of
  // the pending request.
  void LoadRootLinework();
  unsigned Load();

  bool IsLoadPending() const { return m_pRequest != nullptr; }
  const CIntegerSpace& GetIntegerSpace() const { return m_fitter.GetSpace(); }

 private:
  struct CLoadResult;

  std::string GetDataRoot() const;
  unsigned LoadPagedDesign(const std::string& path);
  unsigned LoadLineworkFile(const std::string& path, int kind);
  unsigned ReadStream(CLoadResult& result, CSimpleStream& stream, const std::string& name, int streamType,
                      uint16_t alignment);
  unsigned ReadContainerStreams(CLoadResult& result, const std::string& path, bool stopOnFailure, bool& opened);
  void PublishMasterAlignment(CLoadResult& result);
  void PublishNoDesign();

  const SDesignLoaderSources m_sources;
  std::shared_ptr<const CLoadDesignMessage> m_pRequest;
  CIntegerSpaceFitter m_fitter;
};

}  // namespace kavren
