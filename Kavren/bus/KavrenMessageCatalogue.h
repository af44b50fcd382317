/*
 * Supplies one list from which code that needs something for each message type can be generated: a
 * file passes its own macro to QM_MESSAGE_CATALOGUE, which applies it to the types from top to
 * bottom. Everything generated from the list thus agrees on the types and their order. The type
 * names are looked up where the macro is expanded, not here, so the includes are needed although
 * no code in this header uses them directly. The paving headers only declare their classes, so an
 * expansion that needs the size or members of such a payload must also include the header that
 * defines it.
 */
#pragma once
// The message types of the paving program, in its own handler order: its QM_MESSAGE_CATALOGUE,
// which SharedLib/bus/MessageCatalogue.h takes in for every file built for this program (the
// build names this header in QM_MESSAGE_CATALOGUE_HEADER). Its rows are the types that the shared
// libraries built for it (<library>_kavren) and the paving libraries publish and handle, each a row
// "X((Type))" as in Kelvor/bus/KelvorMessageCatalogue.h; types that only the grade program
// publishes or handles stay out. The paving payloads are declared in the family headers beside
// this one, the shared ones in SharedLib/bus/payloads/.

#include <memory>
#include <utility>
#include <vector>

#include "Kavren/bus/PavingControlPayloads.h"
#include "Kavren/bus/PavingGuidancePayloads.h"
#include "Kavren/bus/PavingPositionPayloads.h"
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

// A declaration is enough to write CString as a template argument, as in CSimpleMessage<CString,
// unsigned int> or std::pair<DWORD, CString>. An expansion that creates or copies such a payload
// needs the full definition of CString at that point.
class CString;

// The inner parentheses keep a type whole: without them the comma in CSimpleMessage<double,
// unsigned int> would split it into two macro arguments. The macro passed as X receives the type
// with its parentheses and has to remove them. Toggling the valve calibration switch and toggling
// the auto/manual switch both carry std::pair<BYTE, DWORD>, and only their tag classes make them
// different types. Inserting or moving a row shifts the position of those after it. Each row but
// the last needs its trailing backslash, and a line comment inside the list would swallow the rows
// below it.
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
  X((CStationingAndOffset))                                                                     \
  X((CKWOBLFeatureStatus))                                                                      \
  X((CParamEditQueryResponse))                                                                  \
  X((CParamEditQueryRequest))                                                                   \
  X((CK7W3SoftwareID))                                                                          \
  X((CFTPSyncUIUpdate))                                                                         \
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
  X((CCompactionData))                                                                          \
  X((CNamedAlignmentNameList))                                                                  \
  X((CLineworkStream))                                                                          \
  X((CQYJSensorData))                                                                           \
  X((CAntennaPositionDetails))                                                                  \
  X((CDesignPlaneParameters))                                                                   \
  X((CTrainingModeJumpPosition))                                                                \
  X((CCANSensorDiagnostics))                                                                    \
  X((CMessageBoxDetails))                                                                       \
  X((CNearestAvoidZoneDistance))                                                                \
  X((CAvoidanceZoneEntities))                                                                   \
  X((CDXFEntities))                                                                             \
  X((CHorizontalGuidanceParameters))                                                            \
  X((CVerticalGuidanceParameters))                                                              \
  X((CQYJInfo))                                                                                 \
  X((CGPSInfo))                                                                                 \
  X((CMachinePosition))                                                                         \
  X((CMachinePositionStatus))                                                                   \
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
  X((C3DSolution))                                                                              \
  X((CDimensionsStatus))                                                                        \
  X((CSwitchedTarget))                                                                          \
  X((CSensorDiagnosticsData))                                                                   \
  X((COrientationFilterData))                                                                   \
  X((CCalibrationMeasureupSolution))                                                            \
  X((CPaver2DControlSystemOffsets))                                                             \
  X((CVirtualElevationController))                                                              \
  X((CDirectValveDrive))                                                                        \
  X((CNavigationParameters))                                                                    \
  X((CDesignPlaneApproximation))                                                                \
  X((CGraphicalEntityStoreMessage))                                                             \
  X((CPlanViewMapIntegerSpace))                                                                 \
  X((CLoadDesignMessage))                                                                       \
  X((CNavigationEngineMessage))                                                                 \
  X((CQYXNotificationEvent))                                                                    \
  X((CStartPosition))                                                                           \
  X((CGuidanceLineViewPoints))                                                                  \
  X((CRestartPositioning))                                                                      \
  X((CGuidanceLineViewPosition))                                                                \
  X((CSimpleMessage<EHardwareEvent, unsigned int>))
