/*
 * Loads designs and background linework from the data folder and publishes the lines, entity
 * stores and engine made from them. A load request runs at once or after two rounds of
 * notification and reply; Load() then chooses between a paged design and a plain linework file.
 * Both routes end in ReadStream(), which brings each stream into one integer space shared by
 * everything loaded and shifts what was read before when that space moves. A changed space is
 * published ahead of the stores that use it. The pending request doubles as a busy mark, which
 * Load() clears as its last step.
 */
#include "Kavren/guidance/DesignLoaderThread.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "Kavren/guidance/GuidanceLineViewPoints.h"
#include "Kavren/guidance/SolutionAccess.h"
#include "Kavren/messages/GraphicalEntityStoreMessage.h"
#include "Kavren/messages/LoadDesignMessage.h"
#include "Kavren/messages/NavigationEngineMessage.h"
#include "Kavren/messages/PlanViewMapIntegerSpace.h"
#include "Kavren/messages/StartPosition.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/engines/ZJWNavigationEngine.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/linework/DesignFiles.h"
#include "NavigationEngineLib/linework/LWKReader.h"
#include "NavigationEngineLib/linework/LineworkHeader.h"
#include "NavigationEngineLib/paging/PagingScheme.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "NavigationEngineLib/processor/DesignPath.h"
#include "NavigationEngineLib/storage/StructuredStorage.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/FindFile.h"
#include "settings/AppSettings.h"

namespace kavren {

namespace {

// These numbers are cast to the message enums by the two helpers below, so they have to agree with
// the values there. The design change also carries the load status as its parameter.
constexpr unsigned kHorizontalOffsetChange = 2;
constexpr unsigned kDesignChange = 6;
constexpr unsigned kVerticalOffsetChange = 18;
constexpr int kGuidanceLineViewEntered = 118;
constexpr int kGuidanceLineViewLeft = 119;
constexpr int kPagedDesignUnloadedForCard = 139;
// The stream kinds of a linework container that hold entities: named alignments, linework
// tiles and the whole 3D linework; the boundary linework of a paged design is kind 1.
constexpr int kAlignmentStream = ePageAlignment;
constexpr int kBoundaryStream = ePageBoundary;
constexpr int kMasterAlignmentKind = 2;

TraceHandle Info() { return TraceHandle{GetDefaultTraceCategory(), eTraceInfo}; }

// The message is allocated here and not deleted here, so nothing may touch it after Publish(). The
// payload is const because several receivers may share it.
template <typename T>
void Publish(std::shared_ptr<const T> payload) {
  (new CMessage<T>(std::move(payload)))->Publish();
}

void PublishConfigurationChange(unsigned code, unsigned parameter) {
  Publish(std::make_shared<const CConfigurationChangeMessage>(
      CConfigurationChangeMessage{static_cast<EConfigurationChange>(code), parameter}));
}

void PublishUIEvent(int event, unsigned parameter) {
  Publish(std::make_shared<const CSimpleUIEventMessage>(
      CSimpleUIEventMessage{static_cast<ESimpleUIEvent>(event), parameter}));
}

// A line made from its kind alone, without entities; the loader uses it to withdraw the previous
// line of that kind.
void PublishEmptyLine(int32_t kind) { Publish(std::make_shared<const CGuidableLine>(kind)); }

bool EndsWithIgnoringCase(const std::string& name, const std::string& tail) {
  // Without this check a name shorter than the tail would make the iterator below start before the
  // name's beginning.
  if (name.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), name.end() - static_cast<long>(tail.size()), [](char a, char b) {
    // The casts matter for characters beyond ASCII: tolower() is undefined for a negative char.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// Keeps the final backslash, so "\Data\Kerb\kerb.JXL" gives "\Data\Kerb\". A path without a
// backslash gives an empty string.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

CIntegerRect WholePlane() { return CIntegerRect::FromCentre({0, 0}, CGraphicalEntityStore::kWholePlane); }

// Passes on just the two origins, so it suits spaces that differ in nothing else. A false result
// is treated by ReadStream() as entities that do not fit.
bool MoveStore(CGraphicalEntityStore& store, const CIntegerSpace& from, const CIntegerSpace& to) {
  return store.ShiftOrigin({from.GetOriginX(), from.GetOriginY()}, {to.GetOriginX(), to.GetOriginY()});
}

// The nonzero flag byte of the named-alignment entry marks the design's master alignment.
bool IsFlaggedAlignment(const CNamedAlignmentNameList* list, uint16_t identifier) {
  if (list == nullptr) return false;
  // The first entry with the identifier decides; a later duplicate is not looked at. A missing
  // list means that nothing is flagged.
  for (const CNamedAlignmentNameList::CEntry& entry : list->m_vecEntries)
    if (entry.m_nIdentifier == identifier) return entry.m_bFirstFlag || entry.m_bHasRange;
  return false;
}

// Opens a linework container: its storage, its header and its named-alignment list.
struct COpenedContainer {
  // Stays open as long as this object lives, because the streams named by the keys are opened from
  // it one at a time later.
  CStoragePtr m_storage;
  std::shared_ptr<CNamedAlignmentNameList> m_pNames;
  std::vector<CPageKey> m_vecStreams;
};

// On false the output may be partly filled, so the caller has to discard it. A container whose
// header announces no names still yields a list, an empty one and not null.
bool OpenContainer(const std::string& path, COpenedContainer& opened) {
  int code = eStorageOpened;
  opened.m_storage.reset(OpenStorageFile(path, &code, false));
  if (!opened.m_storage) return false;
  HRESULT hr = S_OK;
  std::unique_ptr<CSimpleStream> header(opened.m_storage->OpenHeaderStream(&hr));
  CLineworkContainerHeader fields;
  if (!header || !ReadLineworkHeader(*header, &fields)) return false;
  opened.m_pNames = std::make_shared<CNamedAlignmentNameList>();
  // The names follow the header in the same stream, so they can be read only after it.
  if (fields.HasNameList() && !ReadNamedAlignmentList(*header, opened.m_pNames.get())) return false;
  // The keys are gathered first and the index is closed again before any entity stream is opened.
  if (!opened.m_storage->BeginIndex()) return false;
  CPageKey key;
  while (opened.m_storage->NextIndexEntry(&key)) opened.m_vecStreams.push_back(key);
  opened.m_storage->EndIndex();
  return true;
}

// Boundary streams are left out here: the boundary of a paged design is read separately, through
// its paging scheme.
bool IsEntityStream(const CPageKey& key) {
  return key.kind == ePageAlignment || key.kind == ePageLineworkTile || key.kind == ePage3DLinework;
}

}  // namespace

// Returns full paths in the order in which the file system reports them, without sorting. "\Data"
// searches "\Data\*.jxl"; a missing folder or no match gives an empty list.
std::vector<std::string> ListLineworkFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::string base = folder;
  if (!base.empty() && base.back() != '\\') base += '\\';
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile((base + "*.jxl").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return files;
  do {
    // The pattern also matches a folder whose name ends in .jxl.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    const std::string name = data.cFileName;
    // These names match the search pattern as well, so they have to be dropped by hand, whatever
    // their case.
    if (EndsWithIgnoringCase(name, ".avoid.jxl")) continue;
    files.push_back(base + name);
  } while (FindNextFile(find, &data));
  FindClose(find);
  return files;
}

// One load: the entity store message being built and what the reads found.
struct CDesignLoaderThread::CLoadResult {
  // The message holds the main store from the start, so entities added to the store later are part
  // of the message without another step. The store is declared before the message because the
  // message's initialiser uses it.
  CLoadResult(int loadKind, CIntegerSpaceFitter& fitter, const std::atomic<bool>& stop)
      : m_nKind(loadKind),
        m_nSource(loadKind == 0 ? CIntegerSpaceFitter::eDesignLinework : CIntegerSpaceFitter::eRootLinework),
        m_fitter(fitter),
        m_stop(stop),
        m_pMainStore(std::make_shared<CGraphicalEntityStore>(6, false)),
        m_pMessage(std::make_shared<CGraphicalEntityStoreMessage>(loadKind, m_pMainStore)) {}

  int m_nKind;
  // Tells the fitter whose extent it is given. Design and background are separate sources, so a
  // new design can clear its own extent and keep the background's.
  int m_nSource;
  // This and the stop flag are references into the loader, which is why a result lives only within
  // one load method.
  CIntegerSpaceFitter& m_fitter;
  const std::atomic<bool>& m_stop;
  // Set once any stream has moved the space; the load then publishes the new space ahead of its
  // stores.
  bool m_bSpaceChanged = false;
  bool m_bAlignmentFound = false;
  std::shared_ptr<CGraphicalEntityStore> m_pMainStore;
  std::shared_ptr<CGraphicalEntityStoreMessage> m_pMessage;
  // The store of the flagged alignment, if there is one. If several are flagged, the last one read
  // replaces the others.
  std::shared_ptr<CGraphicalEntityStore> m_pAlignmentStore;
  // The names of the container being read now. It is still null while a paged design's boundary is
  // read.
  std::shared_ptr<const CNamedAlignmentNameList> m_pCurrentNames;
};

CDesignLoaderThread::CDesignLoaderThread(HANDLE startEvent, SDesignLoaderSources sources)
    : CSubscribingObject(startEvent), m_sources(std::move(sources)) {}

// The thread has to end here, while the members it uses still exist; by the time the base
// destructor runs they are gone.
CDesignLoaderThread::~CDesignLoaderThread() { EndThreadBeforeDestruction(); }

std::string CDesignLoaderThread::GetDataRoot() const {
  return m_sources.m_dataRoot ? m_sources.m_dataRoot() : GetRootFolder();
}

// The background is loaded before the first wait, so its extent is already in the fitter when the
// first request is handled.
void CDesignLoaderThread::ThreadBody() {
  LoadRootLinework();
  while (!IsStopRequested()) WaitAndProcessMessages(INFINITE);
}

// Uses the first file found and ignores the others. If that file fails, an empty root message is
// published in its place; if there is no file at all, nothing is published.
void CDesignLoaderThread::LoadRootLinework() {
  const std::vector<std::string> files = ListLineworkFiles(GetDataRoot());
  if (files.empty()) return;
  if (LoadLineworkFile(files.front(), CGraphicalEntityStoreMessage::eRootLinework) != eDesignLoaded)
    Publish(std::make_shared<const CGraphicalEntityStoreMessage>(CGraphicalEntityStoreMessage::eRootLinework));
}

void CDesignLoaderThread::ProcessMessage(std::shared_ptr<const CLoadDesignMessage> payload) {
  if (!payload || m_pRequest) return;  // one load at a time: a request during another is dropped
  m_pRequest = std::move(payload);
  if (m_pRequest->m_nFlag == CLoadDesignMessage::eWithoutHandshake) {
    Load();
    return;
  }
  // The request now waits in m_pRequest. The reply to this notification withdraws the lines and
  // sends a second notification, and the reply to that one starts the load.
  PublishTrackedNotification(kBeforeUnloadNotification, 0, kNotificationTimeoutMs);
}

void CDesignLoaderThread::ProcessMessage(std::shared_ptr<const CTrackedNotificationReplyMessage> payload) {
  // A reply without a waiting request belongs to no load of this object and is ignored, as are
  // replies of other kinds below.
  if (!payload || !m_pRequest) return;
  if (payload->m_lKind == kBeforeUnloadNotification) {
    // The lines are withdrawn between the two notifications, so the reply to the second one comes
    // after the old lines were taken back. The last kind in the list is the master alignment.
    for (int32_t kind : {0, 3, 1, 2}) PublishEmptyLine(kind);
    PublishTrackedNotification(kBeforeLoadNotification, 0, kNotificationTimeoutMs);
  } else if (payload->m_lKind == kBeforeLoadNotification) {
    Load();
  }
}

// Widens the common space so that it also covers the machine. The position goes in as a rectangle
// of no size, and 1e308 marks a coordinate that is not known.
void CDesignLoaderThread::ProcessMessage(std::shared_ptr<const C3DSolution> payload) {
  if (!payload) return;
  const C3DCoord origin = FrameOrigin(*payload, 0);
  if (origin.x == 1e308 || origin.y == 1e308) return;
  // A copy, because Fit() may change the space. Solutions keep coming, so the space is published
  // only when it really differs.
  const CIntegerSpace before = m_fitter.GetSpace();
  if (!m_fitter.Fit(CIntegerSpaceFitter::eMachinePosition, CWorldRect(origin.x, origin.y, origin.x, origin.y))) return;
  if (!(m_fitter.GetSpace() == before)) Publish(std::make_shared<const CPlanViewMapIntegerSpace>(m_fitter.GetSpace()));
}

void CDesignLoaderThread::ProcessMessage(std::shared_ptr<const CSimpleUIEventMessage> payload) {
  if (!payload) return;
  const int event = static_cast<int>(payload->GetEvent());
  if (event == kGuidanceLineViewEntered) {
    std::shared_ptr<const CGuidableLine> line;
    // Without a source the line stays null, and the points message is still published around it.
    if (m_sources.m_latestGuidableLine) line = m_sources.m_latestGuidableLine();
    Publish(std::make_shared<const CGuidanceLineViewPoints>(std::move(line)));
  } else if (event == kGuidanceLineViewLeft) {
    // Here the payload itself is null, which sets leaving the view apart from entering it without
    // a line.
    Publish(std::shared_ptr<const CGuidanceLineViewPoints>());
  }
}

// A card that becomes available brings the background back; removing it or opening its door can
// end the current design. Other kinds of event are ignored.
void CDesignLoaderThread::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) {
  if (!payload) return;
  if (payload->m_nKind == CRemovableStorageDeviceEvent::kCardAvailable) {
    LoadRootLinework();
    return;
  }
  if (payload->m_nKind != CRemovableStorageDeviceEvent::kCardRemoved &&
      payload->m_nKind != CRemovableStorageDeviceEvent::kCardDoorOpened)
    return;
  // A second request would be dropped while one is waiting, so none is sent.
  if (m_pRequest) return;
  std::string current = GetPavingKeys().CurrentDesign.GetValue();
  // Linework files are read completely at load time, so losing the card does not affect them.
  if (current.empty() || DesignKindFromFileName(current) != eDesignKindPagedTIN) return;
  // The pages of a paged design are read from the card as the machine moves: without the card
  // the design cannot go on, so it is unloaded (with the settings reset of an operator's unload).
  Publish(std::make_shared<const CLoadDesignMessage>(std::string(), CLoadDesignMessage::eOperatorChoice, 0));
  PublishUIEvent(kPagedDesignUnloadedForCard, 0);
}

// An entity store message without a store and an engine message without an engine: together they
// take the design away from the views and from navigation.
void CDesignLoaderThread::PublishNoDesign() {
  Publish(std::make_shared<const CGraphicalEntityStoreMessage>(CGraphicalEntityStoreMessage::eDesignLinework));
  Publish(std::make_shared<const CNavigationEngineMessage>());
}

// Carries out the waiting request and returns the status that it also publishes with the design
// change. Unloading counts as a request with an empty path or kind 0.
unsigned CDesignLoaderThread::Load() {
  // This copy keeps the request usable to the end, while the member stays set so that a request
  // arriving during the load is turned away.
  const std::shared_ptr<const CLoadDesignMessage> request = m_pRequest;
  if (!request) return eDesignUnloaded;
  CPavingKeys& keys = GetPavingKeys();
  // The old design and machine position must not stretch the space of the new design. The
  // background's extent is kept, because that linework stays loaded.
  m_fitter.Clear(CIntegerSpaceFitter::eDesignLinework);
  m_fitter.Clear(CIntegerSpaceFitter::eMachinePosition);
  unsigned status = eDesignUnloaded;
  if (!request->m_strPath.empty() && request->m_nKind != 0) {
    std::string path;
    // Resolves the requested path within the data root. A path that is refused becomes a load
    // error and follows the same route as any other failed load.
    if (!ConfineDesignPath(GetDataRoot(), request->m_strPath, &path)) {
      WriteTraceIfEnabled(Info(), "DesignLoader: %s is not a design of the data folder", request->m_strPath.c_str());
      status = eDesignLoadError;
    } else if (request->m_nKind == eDesignKindPagedTIN) {
      status = LoadPagedDesign(path);
    } else if (request->m_nKind == eDesignKindEmpty) {
      status = LoadLineworkFile(path, CGraphicalEntityStoreMessage::eDesignLinework);
    } else {
      status = eDesignLoadError;
    }
    // The setting keeps the path as requested, not the resolved one, and is emptied when the load
    // fails.
    keys.CurrentDesign.SetValue(status == eDesignLoaded ? request->m_strPath : std::string(), nullptr);
    // A failed load takes the previous design away as an unload does: the views and the
    // navigation processor must not keep following a design the operator was told is gone.
    if (status != eDesignLoaded) {
      WriteTraceIfEnabled(Info(), "DesignLoader: %s was not loaded (load status %u)", request->m_strPath.c_str(),
                          status);
      PublishNoDesign();
    }
  } else {
    PublishNoDesign();
    keys.CurrentDesign.SetValue(std::string(), nullptr);
  }
  if (request->m_nFlag == CLoadDesignMessage::eOperatorChoice) {
    {
      // The resets share one change set, whose scope closes before the offset messages go out.
      store::CChangeSet changes;
      keys.SelectLineMethod.Set(static_cast<ESelectLineMethod>(0), &changes);
      keys.HorzOffset.SetValue(0.0, &changes);
      keys.VertOffset.SetValue(0.0, &changes);
      keys.SlopeOffset.SetValue(0.0, &changes);
      keys.PitchOffset.SetValue(0.0, &changes);
    }
    PublishConfigurationChange(kHorizontalOffsetChange, 0);
    PublishConfigurationChange(kVerticalOffsetChange, 0);
  }
  // Published for success, failure and unload alike, after the stores and settings have taken
  // their new state.
  PublishConfigurationChange(kDesignChange, status);
  // From here on a new request is accepted. Leaving this out would block every later load.
  m_pRequest.reset();
  return status;
}

// Reads the engine, the boundary and the linework files beside the design before it publishes
// anything, so a failure on the way leaves no half-published design. Load() then answers the
// failure by publishing that there is no design.
unsigned CDesignLoaderThread::LoadPagedDesign(const std::string& path) {
  std::shared_ptr<CNavigationEngine> engine;
  // Running out of memory while the engine is created becomes a status of its own and does not end
  // the thread.
  try {
    engine = m_sources.m_createEngine ? m_sources.m_createEngine() : std::make_shared<CZJWNavigationEngine>();
  } catch (const std::bad_alloc&) {
    return eDesignOutOfMemory;
  }
  if (!engine) return eDesignLoadError;
  const int loaded = engine->LoadDesign(path);
  if (loaded == 2) return eDesignRefusedByEngine;
  if (loaded != 0) return eDesignLoadError;
  if (!engine->ContinueLoading() || !engine->m_bLoaded) return eDesignLoadError;
  const std::shared_ptr<CPagingSchemeMessage> schemeMessage = engine->CreatePagingSchemeMessage();
  const std::shared_ptr<CPagingScheme> scheme = schemeMessage ? schemeMessage->GetScheme() : nullptr;
  if (!scheme) return eDesignLoadError;
  switch (scheme->OpenStorage(false)) {
    case eStorageOpened: break;
    case eStorageNotFound: return eDesignStorageNotOpened;
    case eStorageOutOfMemory: return eDesignOutOfMemory;
    case 6: return eDesignLoadAborted;
    default: return eDesignLoadError;
  }
  // The storage is closed before the null check, so it is closed whether or not the boundary could
  // be opened.
  std::unique_ptr<CSimpleStream> boundary(scheme->OpenBoundaryStream(0));
  scheme->CloseStorage();
  if (!boundary) return eDesignLoadError;

  CLoadResult result(CGraphicalEntityStoreMessage::eDesignLinework, m_fitter, m_bStop);
  // The boundary is not an alignment stream, so its entities go into the main store. Alignment
  // number 0 is only a filler here.
  if (const unsigned status = ReadStream(result, *boundary, "BOUNDARY-0.LWK", kBoundaryStream, 0);
      status != eDesignLoaded)
    return status;
  // Frees the boundary stream before the linework files are opened.
  boundary.reset();

  // A file that cannot be opened ends the load, but a stream that fails within an opened file is
  // passed over: stopOnFailure is false and the returned status is not used.
  for (const std::string& file : ListLineworkFiles(FolderOf(path))) {
    bool opened = false;
    ReadContainerStreams(result, file, false, opened);
    if (!opened) {
      WriteTraceIfEnabled(Info(), "DesignLoader: Error opening %s", file.c_str());
      return eDesignLoadError;
    }
  }
  // Receivers need the space first, because the line and the stores that follow hold coordinates
  // in it.
  if (result.m_bSpaceChanged) Publish(std::make_shared<const CPlanViewMapIntegerSpace>(m_fitter.GetSpace()));
  PublishMasterAlignment(result);
  Publish(std::shared_ptr<const CGraphicalEntityStoreMessage>(result.m_pMessage));
  C3DCoord start;
  // The start position is optional: a design without a reference point loads all the same.
  if (engine->GetReferencePoint(start)) Publish(std::make_shared<const CStartPosition>(start));
  Publish(std::make_shared<const CNavigationEngineMessage>(engine));
  return eDesignLoaded;
}

// Serves both the background and a plain linework design; the kind decides how alignments are
// kept. Unlike in a paged load, the first stream that fails ends it.
unsigned CDesignLoaderThread::LoadLineworkFile(const std::string& path, int kind) {
  CLoadResult result(kind, m_fitter, m_bStop);
  bool opened = false;
  const unsigned status = ReadContainerStreams(result, path, true, opened);
  if (!opened) {
    WriteTraceIfEnabled(Info(), "DesignLoader: Error opening %s", path.c_str());
    return eDesignLoadError;
  }
  if (status != eDesignLoaded) return status;
  if (result.m_bSpaceChanged) Publish(std::make_shared<const CPlanViewMapIntegerSpace>(m_fitter.GetSpace()));
  // The background linework carries no master alignment, so its load leaves the design's alone.
  if (kind == CGraphicalEntityStoreMessage::eDesignLinework && !result.m_bAlignmentFound)
    PublishEmptyLine(kMasterAlignmentKind);
  Publish(std::shared_ptr<const CGraphicalEntityStoreMessage>(result.m_pMessage));
  return eDesignLoaded;
}

// The opened flag separates a file that cannot be opened from one with a bad stream. Without
// stopOnFailure the result is eDesignLoaded even if streams failed, and so it is for a container
// without entity streams.
unsigned CDesignLoaderThread::ReadContainerStreams(CLoadResult& result, const std::string& path, bool stopOnFailure,
                                                   bool& opened) {
  COpenedContainer container;
  opened = OpenContainer(path, container);
  if (!opened) return eDesignLoadError;
  result.m_pCurrentNames = container.m_pNames;
  result.m_pMessage->m_pNamedAlignments = container.m_pNames;
  for (const CPageKey& key : container.m_vecStreams) {
    if (!IsEntityStream(key)) continue;
    int code = eStorageOpened;
    std::unique_ptr<CSimpleStream> stream(OpenStorageStream(key, container.m_storage.get(), &code));
    unsigned status = eDesignLoadError;
    if (stream) {
      status = ReadStream(result, *stream, FormatPageKeyName(key), key.kind, key.id);
    } else {
      WriteTraceIfEnabled(Info(), "DesignLoader: Error reading file");
    }
    if (status != eDesignLoaded && stopOnFailure) return status;
  }
  return eDesignLoaded;
}

// Reads one stream into a store of its own, fits its extent into the common space and shifts it
// there. The store is then either kept as a separate alignment or emptied into the main store.
unsigned CDesignLoaderThread::ReadStream(CLoadResult& result, CSimpleStream& stream, const std::string& name,
                                         int streamType, uint16_t alignment) {
  std::shared_ptr<CGraphicalEntityStore> store;
  try {
    store = std::make_shared<CGraphicalEntityStore>(4, true);
  } catch (const std::bad_alloc&) {
    WriteTraceIfEnabled(Info(), "DesignLoader: Out of memory");
    return eDesignOutOfMemory;
  }
  CLWKReader reader(*store);
  const std::atomic<bool>& stop = result.m_stop;
  // Hands the stop flag to the reader, so that a stop request can end a long read.
  const int read = reader.ReadLinework(stream, [&stop] { return stop.load() ? 4 : 0; });
  if (read != LWKReadError::eNoError) {
    if (read == LWKReadError::eOutOfMemory) {
      WriteTraceIfEnabled(Info(), "DesignLoader: Out of memory");
      return eDesignOutOfMemory;
    }
    if (read == LWKReadError::eReadAborted) {
      WriteTraceIfEnabled(Info(), "DesignLoader: Load aborted");
      return eDesignLoadAborted;
    }
    WriteTraceIfEnabled(Info(), "DesignLoader: Error reading file");
    return eDesignLoadError;
  }
  // The reader leaves the entities in the stream's own space; the fitter decides the common one.
  const CIntegerSpace& own = reader.GetIntegerSpace();
  const CWorldRect extent = own.IntegerRectToWorld(store->GetExtents());
  // The entities read earlier are still expressed in this space, so it has to be remembered before
  // Fit() can move it.
  const CIntegerSpace before = m_fitter.GetSpace();
  // An empty store has no extent worth fitting and skips the test.
  if (store->GetCount() > 0 && !m_fitter.Fit(result.m_nSource, extent)) {
    WriteTraceIfEnabled(Info(), "DesignLoader: Entities loaded from %s didn't fit in integer space", name.c_str());
    return eDesignLoadError;
  }
  const CIntegerSpace& space = m_fitter.GetSpace();
  // Whatever this load has already collected has to follow the space, or the earlier entities
  // would appear displaced against the new ones.
  if (!(space == before)) {
    result.m_bSpaceChanged = true;
    MoveStore(*result.m_pMainStore, before, space);
    // The main store was shifted just above; shifting it again through this list would move it
    // twice.
    for (const auto& other : result.m_pMessage->m_listAlignmentStores)
      if (other != result.m_pMainStore) MoveStore(*other, before, space);
  }
  if (!MoveStore(*store, own, space)) {
    WriteTraceIfEnabled(Info(), "DesignLoader: Entities loaded from %s didn't fit in integer space", name.c_str());
    return eDesignLoadError;
  }
  // Alignments of a design stay in separate stores, so that one can be picked later; the newest
  // goes to the front of the list. In background linework they are merged like any other entity.
  if (streamType == kAlignmentStream && result.m_nKind == CGraphicalEntityStoreMessage::eDesignLinework) {
    result.m_pMessage->m_listAlignmentStores.push_front(store);
    if (IsFlaggedAlignment(result.m_pCurrentNames.get(), alignment)) {
      result.m_pAlignmentStore = store;
      result.m_bAlignmentFound = true;
    }
    return eDesignLoaded;
  }
  std::unique_ptr<CSpatialIterator<CGraphicalEntity>> all(store->Query(WholePlane()));
  CGraphicalEntity* entity = nullptr;
  while (all && all->Next(entity) && entity != nullptr) {
    // Both stores hold the entity until the temporary one goes at the end of this method; the
    // extra reference accounts for the main store's hold.
    entity->AddReference();
    result.m_pMainStore->AddEntity(entity);
  }
  return eDesignLoaded;
}

// Without a flagged alignment, or if no list can be built from it, an empty line goes out so that
// the master alignment of the previous design does not linger.
void CDesignLoaderThread::PublishMasterAlignment(CLoadResult& result) {
  if (!result.m_bAlignmentFound || !result.m_pAlignmentStore) {
    PublishEmptyLine(kMasterAlignmentKind);
    return;
  }
  // Has to wait until the last stream is read: the store follows each change of the space, and the
  // line below is built with the final one.
  std::unique_ptr<CGuidableGraphicalEntityList> list(result.m_pAlignmentStore->BuildGuidableListOfEverything(false));
  if (!list) {
    PublishEmptyLine(kMasterAlignmentKind);
    return;
  }
  const bool logPoints = GetPavingKeys().LogDesignPoints.Get();
  Publish(std::shared_ptr<const CGuidableLine>(
      std::make_shared<CGuidableLine>(*list, m_fitter.GetSpace(), 4, true, kMasterAlignmentKind, 1, logPoints)));
}

}  // namespace kavren
