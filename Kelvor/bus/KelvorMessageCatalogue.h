/*
 * Expands to one call of a caller-supplied macro for each message type of the grade program, so
 * code that needs a piece per type is written once and repeated over the list. The header creates
 * no objects and no functions: the includes bring in the payload headers, and the macro at the end
 * turns those names into rows. A user defines a macro that takes one parenthesised type, passes
 * its name to the list and gets one expansion per row, top to bottom. Since every use expands the
 * same rows, pieces generated in different places agree on both the set of types and their order.
 */
#pragma once
// The message types of the grade program, in handler order: its QM_MESSAGE_CATALOGUE, which
// SharedLib/bus/MessageCatalogue.h takes in for every file built for this program (the build names
// this header in QM_MESSAGE_CATALOGUE_HEADER).
//
// The order is the order of the ProcessMessage handlers of CMessageInterface. Adding a type:
// declare its payload in the family header it belongs to (SharedLib/bus/payloads/ for a payload
// that the shared libraries name, Kelvor/bus/ for one only this program names) and include that
// header here, then add its row at its place; every receiver then inherits a default handler for
// it, and the bus's per-type pieces (list, lock, message class, purge visitor) exist for it through
// the templates of MessageBus.h.
//
// Each row is the type in parentheses, so that types with commas pass through the macro.

#include <memory>
#include <utility>
#include <vector>

#include "Kelvor/bus/FileTransferPayloads.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/AutoControlsPayloads.h"
#include "SharedLib/bus/payloads/BeeperPayloads.h"
#include "SharedLib/bus/payloads/CANPayloads.h"
#include "SharedLib/bus/payloads/CompactionPayloads.h"
#include "SharedLib/bus/payloads/DesignEntityPayloads.h"
#include "SharedLib/bus/payloads/DesignPayloads.h"
#include "SharedLib/bus/payloads/DeviceHandlerPayloads.h"
#include "SharedLib/bus/payloads/DeviceRequestPayloads.h"
#include "SharedLib/bus/payloads/GPSPayloads.h"
#include "SharedLib/bus/payloads/GraphicalScreenPayloads.h"
#include "SharedLib/bus/payloads/GuidancePayloads.h"
#include "SharedLib/bus/payloads/MachinePositionPayloads.h"
#include "SharedLib/bus/payloads/MessageBoxPayloads.h"
#include "SharedLib/bus/payloads/PagingPayloads.h"
#include "SharedLib/bus/payloads/ProgramLogPayloads.h"
#include "SharedLib/bus/payloads/QYJPayloads.h"
#include "SharedLib/bus/payloads/RadioPayloads.h"
#include "SharedLib/bus/payloads/SensorPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/ShutdownPayloads.h"
#include "SharedLib/bus/payloads/StoragePayloads.h"
#include "SharedLib/bus/payloads/SyncPayloads.h"
#include "SharedLib/bus/payloads/SystemMonitorPayloads.h"
#include "SharedLib/bus/payloads/SystemTypePayloads.h"
#include "SharedLib/bus/payloads/ThreadPayloads.h"
#include "SharedLib/bus/payloads/TimeoutPayloads.h"
#include "SharedLib/bus/payloads/TotalStationPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/bus/payloads/ValvePayloads.h"
#include "host/win/WinTypes.h"

// A forward declaration is enough here because the rows only name CString as a template argument,
// as in CSimpleMessage<CString, unsigned int> or std::pair<DWORD, CString>, and naming a type does
// not need its size or members. Code that expands a row into something that creates, copies or
// destroys a CString needs the full class definition in view at that point. The declaration also
// ties the name to a class: were CString an alias for some other type, this line would clash with
// it.
class CString;

// X is called once per row and receives the type still inside its inner parentheses, so the
// expansion has to strip them before using it as a type. Without them X((CSimpleMessage<double,
// unsigned int>)) would arrive as two arguments, split at the comma. Rows must name distinct
// types, since a repeated one would generate the same per-type piece twice; the tag classes keep
// apart rows that carry the same value, such as the two with std::pair<BYTE, DWORD>. Each row but
// the last ends in a backslash with nothing after it, and a line comment inside the list would
// swallow the rows that follow.
#define QM_MESSAGE_CATALOGUE(X)                                                                 \
  X((CIvraInfo))                                                                                \
  X((CRemovableStorageDeviceEvent))                                                             \
  X((CBeeperMessage))                                                                           \
  X((CCpuLoad))                                                                                 \
  X((CProgramLogSettingsMessage))                                                               \
  X((CProgramLogHeader))                                                                        \
  X((CProgramLogEntry))                                                                         \
  X((CSimpleMessage<ERASManagerEvent, unsigned int>))                                           \
  X((CSatelliteDataArray))                                                                      \
  X((CSimpleMessage<ESatelliteDOPDataEvent, unsigned int>))                                     \
  X((CLLH))                                                                                     \
  X((CTypeTaggedMessage<CTimeOfOperatorActivityTagClass, DWORD>))                               \
  X((CTypeTaggedMessage<CSetInterlockStateTagClass, EInterlockState>))                          \
  X((CTypeTaggedMessage<CDowngradeAutoToInactiveAutoTagClass, std::pair<DWORD, CString>>))      \
  X((CTypeTaggedMessage<CToggleValveCalAutoManualSwitchStateTagClass, std::pair<BYTE, DWORD>>)) \
  X((CTypeTaggedMessage<CToggleAutoManualSwitchStateTagClass, std::pair<BYTE, DWORD>>))         \
  X((CSwitchToInActiveAutoState))                                                               \
  X((CAutoManualSwitchState))                                                                   \
  X((CDeviceError))                                                                             \
  X((CValveDriveContainer))                                                                     \
  X((CTamsoScratchpadMessage))                                                                  \
  X((CQXJQYJData))                                                                              \
  X((CQXJData))                                                                                 \
  X((CTamsoInfo))                                                                               \
  X((CIOManagerHeartbeat))                                                                      \
  X((CRadioInfo))                                                                               \
  X((CRawLaserStrike))                                                                          \
  X((CResponse))                                                                                \
  X((CRequestUpdate))                                                                           \
  X((CRequest))                                                                                 \
  X((CDeviceHandlerConnectionInfo))                                                             \
  X((CQJ655BenchInfo))                                                                          \
  X((CSimpleMessage<double, unsigned int>))                                                     \
  X((CSimpleMessage<EDeviceCommandEvent, unsigned int>))                                        \
  X((CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>))                            \
  X((CSimpleMessage<std::shared_ptr<CCANFrameBuffer>, ECANBufferingEvent>))                     \
  X((CBestElementSearch))                                                                       \
  X((CBestElementResult))                                                                       \
  X((CDesignFileDetails))                                                                       \
  X((CCursorPosition))                                                                          \
  X((CReferenceSurfaceList))                                                                    \
  X((CPagingSchemeMessage))                                                                     \
  X((CPagedEntry))                                                                              \
  X((CGuidableLine))                                                                            \
  X((CProfileDesignEntities))                                                                   \
  X((CCrossSectionDesignEntities))                                                              \
  X((CPlanViewDesignEntities))                                                                  \
  X((CStationingAndOffset))                                                                     \
  X((CSetSystemType))                                                                           \
  X((CProcessPositionResponse))                                                                 \
  X((CProcessPositionRequest))                                                                  \
  X((CInFieldCompactionReportResponse))                                                         \
  X((CKWOBLFeatureStatus))                                                                      \
  X((CParamEditQueryResponse))                                                                  \
  X((CParamEditQueryRequest))                                                                   \
  X((CK7W3SoftwareID))                                                                          \
  X((USBDataSync::CUSBMessage))                                                                 \
  X((CFTPSyncUIUpdate))                                                                         \
  X((CFTPSyncProgress))                                                                         \
  X((CSimpleMessage<CString, unsigned int>))                                                    \
  X((CReachGuidanceParameters))                                                                 \
  X((CSimpleMessage<EBeeperLaserCatcherEvent, unsigned int>))                                   \
  X((CActiveProfile))                                                                           \
  X((CCircleFitProgress))                                                                       \
  X((CDynamicLiftOffsets))                                                                      \
  X((CSimpleMessage<ELiftStyleFromRoad, unsigned int>))                                         \
  X((CSimpleMessage<EDeadbandStatusChange, unsigned int>))                                      \
  X((CCANFrame))                                                                                \
  X((CSimpleMessage<std::vector<BYTE>, unsigned int>))                                          \
  X((CSimpleMessage<EFileTxCompletionStatus, LONG>))                                            \
  X((CKZQProofingSummary))                                                                      \
  X((CRenderingContext))                                                                        \
  X((CCompactionData))                                                                          \
  X((CHarnikFlagsMessage))                                                                      \
  X((COB587FlagsMessage))                                                                       \
  X((CFileTransferRequest))                                                                     \
  X((CTypeTaggedMessage<CValveCalibrationFileToLoadTagClass, CString>))                         \
  X((CNamedAlignmentNameList))                                                                  \
  X((CLineworkStream))                                                                          \
  X((CQYJSensorData))                                                                           \
  X((CAntennaPositionDetails))                                                                  \
  X((CDesignPlaneParameters))                                                                   \
  X((CTrainingModeJumpPosition))                                                                \
  X((CTypeTaggedMessage<CValveSpeedTestModeHorizontalCorrectionTagClass, double>))              \
  X((CCANSensorDiagnostics))                                                                    \
  X((CMessageBoxDetails))                                                                       \
  X((CSimpleMessage<EGraphicalSelectionMode, unsigned int>))                                    \
  X((CGPSDiagnosticInfo))                                                                       \
  X((CNearestAvoidZoneDistance))                                                                \
  X((CAvoidanceZoneEntities))                                                                   \
  X((CDXFEntities))                                                                             \
  X((SystemSnap::CScreenSnapResult))                                                            \
  X((CHorizontalGuidanceParameters))                                                            \
  X((CVerticalGuidanceParameters))                                                              \
  X((CQYJInfo))                                                                                 \
  X((CGPSInfo))                                                                                 \
  X((CMachinePosition))                                                                         \
  X((CMachinePositionStatus))                                                                   \
  X((CSimpleMessage<EOptionsChange, unsigned int>))                                             \
  X((CSimpleMessage<EInterlockState, unsigned int>))                                            \
  X((CSimpleMessage<EBeeperGradeEvent, unsigned int>))                                          \
  X((CSimpleMessage<EAutoControlsEvent, unsigned int>))                                         \
  X((CGraphicalScreenRepaintMessage))                                                           \
  X((CGraphicalScreenWindowMessage))                                                            \
  X((store::CRevision))                                                                         \
  X((CJ1939DiagnosticMessage))                                                                  \
  X((CDebugCANFrame_Internal))                                                                  \
  X((CRegisterTimeoutMessage))                                                                  \
  X((CQYJStopWithCompleteEvent))                                                                \
  X((CManualRestart))                                                                           \
  X((CQM_FlashingMessageData))                                                                  \
  X((CTypeTaggedMessage<CLanguageChangeTagClass, CString>))                                     \
  X((CShutdown))                                                                                \
  X((CThreadedJob))                                                                             \
  X((CSimpleMessage<EConfigurationChange, unsigned int>))                                       \
  X((CSimpleMessage<ESimpleUIEvent, unsigned int>))                                             \
  X((CSystemSnapCompressionCompleteMessage))                                                    \
  X((CTrackedNotificationReplyMessage))                                                         \
  X((CTrackedNotificationMessageData))                                                          \
  X((CSimpleMessage<EHardwareEvent, unsigned int>))
