#pragma once
// The message types of the program, in handler order.
//
// The order is the order of the ProcessMessage handlers of CMessageInterface. Adding a type:
// declare its payload (MessagePayloads.h, or include its header), add its row here at its place;
// every receiver then inherits a default handler for it, and the bus's per-type pieces (list,
// lock, message class, purge visitor) exist for it through the templates of MessageBus.h.
//
// Each row is the type in parentheses, so that types with commas pass through the macro.

#include <cstddef>
#include <type_traits>

#include "SharedLib/bus/MessagePayloads.h"

#define QM_MESSAGE_CATALOGUE(X)                                                          \
  X((CIvraInfo))                                                                         \
  X((CRemovableStorageDeviceEvent))                                                      \
  X((CBeeperMessage))                                                                    \
  X((CCpuLoad))                                                                          \
  X((CProgramLogSettingsMessage))                                                        \
  X((CProgramLogHeader))                                                                 \
  X((CProgramLogEntry))                                                                  \
  X((CSimpleMessage<ERASManagerEvent, unsigned int>))                                    \
  X((CSatelliteDataArray))                                                               \
  X((CSimpleMessage<ESatelliteDOPDataEvent, unsigned int>))                              \
  X((CLLH))                                                                              \
  X((CTypeTaggedMessage<CTimeOfOperatorActivityTagClass, DWORD>))                        \
  X((CTypeTaggedMessage<CSetInterlockStateTagClass, EInterlockState>))                   \
  X((CTypeTaggedMessage<CDowngradeAutoToInactiveAutoTagClass, std::pair<DWORD, CString>>)) \
  X((CTypeTaggedMessage<CToggleValveCalAutoManualSwitchStateTagClass, std::pair<BYTE, DWORD>>)) \
  X((CTypeTaggedMessage<CToggleAutoManualSwitchStateTagClass, std::pair<BYTE, DWORD>>))  \
  X((CSwitchToInActiveAutoState))                                                        \
  X((CAutoManualSwitchState))                                                            \
  X((CDeviceError))                                                                      \
  X((CValveDriveContainer))                                                              \
  X((CTamsoScratchpadMessage))                                                           \
  X((CQXJQYJData))                                                                       \
  X((CQXJData))                                                                          \
  X((CTamsoInfo))                                                                        \
  X((CIOManagerHeartbeat))                                                               \
  X((CRadioInfo))                                                                        \
  X((CRawLaserStrike))                                                                   \
  X((CResponse))                                                                         \
  X((CRequestUpdate))                                                                    \
  X((CRequest))                                                                          \
  X((CDeviceHandlerConnectionInfo))                                                      \
  X((CQJ655BenchInfo))                                                                   \
  X((CSimpleMessage<double, unsigned int>))                                              \
  X((CSimpleMessage<EDeviceCommandEvent, unsigned int>))                                 \
  X((CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>))                     \
  X((CSimpleMessage<std::shared_ptr<CCANFrameBuffer>, ECANBufferingEvent>))              \
  X((CBestElementSearch))                                                                \
  X((CBestElementResult))                                                                \
  X((CDesignFileDetails))                                                                \
  X((CCursorPosition))                                                                   \
  X((CReferenceSurfaceList))                                                             \
  X((CPagingSchemeMessage))                                                              \
  X((CPagedEntry))                                                                       \
  X((CGuidableLine))                                                                     \
  X((CProfileDesignEntities))                                                            \
  X((CCrossSectionDesignEntities))                                                       \
  X((CPlanViewDesignEntities))                                                           \
  X((CStationingAndOffset))                                                              \
  X((CSetSystemType))                                                                    \
  X((CProcessPositionResponse))                                                          \
  X((CProcessPositionRequest))                                                           \
  X((CInFieldCompactionReportResponse))                                                  \
  X((CKWOBLFeatureStatus))                                                               \
  X((CParamEditQueryResponse))                                                           \
  X((CParamEditQueryRequest))                                                            \
  X((CK7W3SoftwareID))                                                                   \
  X((USBDataSync::CUSBMessage))                                                          \
  X((CFTPSyncUIUpdate))                                                                  \
  X((CFTPSyncProgress))                                                                  \
  X((CSimpleMessage<CString, unsigned int>))                                             \
  X((CReachGuidanceParameters))                                                          \
  X((CSimpleMessage<EBeeperLaserCatcherEvent, unsigned int>))                            \
  X((CActiveProfile))                                                                    \
  X((CCircleFitProgress))                                                                \
  X((CDynamicLiftOffsets))                                                               \
  X((CSimpleMessage<ELiftStyleFromRoad, unsigned int>))                                  \
  X((CSimpleMessage<EDeadbandStatusChange, unsigned int>))                               \
  X((CCANFrame))                                                                         \
  X((CSimpleMessage<std::vector<BYTE>, unsigned int>))                                   \
  X((CSimpleMessage<EFileTxCompletionStatus, LONG>))                                     \
  X((CKZQProofingSummary))                                                               \
  X((CRenderingContext))                                                                 \
  X((CCompactionData))                                                                   \
  X((CHarnikFlagsMessage))                                                               \
  X((COB587FlagsMessage))                                                                \
  X((CFileTransferRequest))                                                              \
  X((CTypeTaggedMessage<CValveCalibrationFileToLoadTagClass, CString>))                  \
  X((CNamedAlignmentNameList))                                                           \
  X((CLineworkStream))                                                                   \
  X((CQYJSensorData))                                                                    \
  X((CAntennaPositionDetails))                                                           \
  X((CDesignPlaneParameters))                                                            \
  X((CTrainingModeJumpPosition))                                                         \
  X((CTypeTaggedMessage<CValveSpeedTestModeHorizontalCorrectionTagClass, double>))       \
  X((CCANSensorDiagnostics))                                                             \
  X((CMessageBoxDetails))                                                                \
  X((CSimpleMessage<EGraphicalSelectionMode, unsigned int>))                             \
  X((CGPSDiagnosticInfo))                                                                \
  X((CNearestAvoidZoneDistance))                                                         \
  X((CAvoidanceZoneEntities))                                                            \
  X((CDXFEntities))                                                                      \
  X((SystemSnap::CScreenSnapResult))                                                     \
  X((CHorizontalGuidanceParameters))                                                     \
  X((CVerticalGuidanceParameters))                                                       \
  X((CQYJInfo))                                                                          \
  X((CGPSInfo))                                                                          \
  X((CMachinePosition))                                                                  \
  X((CMachinePositionStatus))                                                            \
  X((CSimpleMessage<EOptionsChange, unsigned int>))                                      \
  X((CSimpleMessage<EInterlockState, unsigned int>))                                     \
  X((CSimpleMessage<EBeeperGradeEvent, unsigned int>))                                   \
  X((CSimpleMessage<EAutoControlsEvent, unsigned int>))                                  \
  X((CGraphicalScreenRepaintMessage))                                                    \
  X((CGraphicalScreenWindowMessage))                                                     \
  X((store::CRevision))                                                                  \
  X((CJ1939DiagnosticMessage))                                                           \
  X((CDebugCANFrame_Internal))                                                           \
  X((CRegisterTimeoutMessage))                                                           \
  X((CQYJStopWithCompleteEvent))                                                         \
  X((CManualRestart))                                                                    \
  X((CQM_FlashingMessageData))                                                           \
  X((CTypeTaggedMessage<CLanguageChangeTagClass, CString>))                              \
  X((CShutdown))                                                                         \
  X((CThreadedJob))                                                                      \
  X((CSimpleMessage<EConfigurationChange, unsigned int>))                                \
  X((CSimpleMessage<ESimpleUIEvent, unsigned int>))                                      \
  X((CSystemSnapCompressionCompleteMessage))                                             \
  X((CTrackedNotificationReplyMessage))                                                  \
  X((CTrackedNotificationMessageData))

// The type of a row: QM_CATALOGUE_TYPE((A<B, C>)) is A<B, C> (the parentheses are dropped).
#define QM_CATALOGUE_STRIP(...) __VA_ARGS__
#define QM_CATALOGUE_TYPE(row) QM_CATALOGUE_STRIP row

template <class... T>
struct CatalogueTypeList {};

#define QM_CATALOGUE_LIST_ENTRY(row) , QM_CATALOGUE_TYPE(row)
namespace catalogue_detail {
template <class Ignored, class... T>
struct DropFirst {
  using type = CatalogueTypeList<T...>;
};
}  // namespace catalogue_detail
using MessageCatalogue = typename catalogue_detail::DropFirst<void QM_MESSAGE_CATALOGUE(QM_CATALOGUE_LIST_ENTRY)>::type;
#undef QM_CATALOGUE_LIST_ENTRY

namespace catalogue_detail {
// One pass over the list in a constant expression: a recursion over the list's tail would make
// a class for every tail, about n^2 / 2 classes of up to n arguments for the n types that a
// translation unit sends, which took seconds and hundreds of megabytes to compile.
template <class T, class List>
struct IndexOf;
template <class T, class... Listed>
struct IndexOf<T, CatalogueTypeList<Listed...>> {
  static constexpr int Find() {
    constexpr bool kMatches[] = {std::is_same_v<T, Listed>..., false};  // one past the end: never empty
    for (size_t i = 0; i < sizeof...(Listed); ++i) {
      if (kMatches[i]) return static_cast<int>(i);
    }
    return -1;
  }
  static constexpr int value = Find();
};
template <class List>
struct Count;
template <class... T>
struct Count<CatalogueTypeList<T...>> {
  static constexpr size_t value = sizeof...(T);
};
}  // namespace catalogue_detail

// Position of T in the handler order, -1 for a type that is not in the catalogue.
template <class T>
inline constexpr int kCatalogueIndex = catalogue_detail::IndexOf<T, MessageCatalogue>::value;

template <class T>
inline constexpr bool kIsCatalogueType = kCatalogueIndex<T> >= 0;

inline constexpr size_t kCatalogueSize = catalogue_detail::Count<MessageCatalogue>::value;

// The type's name as written in the catalogue, for log lines and diagnostics.
const char* GetCatalogueTypeName(size_t index);
