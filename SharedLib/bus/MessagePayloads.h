#pragma once
// The payload types of the message catalogue, declared so that every handler slot can exist.
//
// Each payload class belongs to the subsystem that publishes it and is defined in that
// subsystem's own header; here it is only named. The enumerations of the simple messages are
// declared with int as their underlying type, so their definitions elsewhere must say so too
// ("enum EConfigurationChange : int { ... };"). CString is the text class of the window system.

#include <memory>
#include <utility>
#include <vector>

#include "SharedLib/bus/SimpleMessage.h"
#include "host/win/WinTypes.h"

class CString;

// Runtime, settings and program log.
class CThreadedJob;
class CTrackedNotificationMessageData;
class CTrackedNotificationReplyMessage;
class CRegisterTimeoutMessage;
class CShutdown;
namespace store {
class CRevision;
}
class CProgramLogSettingsMessage;
class CProgramLogHeader;
class CProgramLogEntry;
class CCpuLoad;
namespace SystemSnap {
class CScreenSnapResult;
}
class CSystemSnapCompressionCompleteMessage;
enum EConfigurationChange : int;
enum EOptionsChange : int;
class CLanguageChangeTagClass;

// Operator interface.
class CBeeperMessage;
enum EBeeperGradeEvent : int;
enum EBeeperLaserCatcherEvent : int;
class CMessageBoxDetails;
class CQM_FlashingMessageData;
enum ESimpleUIEvent : int;
enum EGraphicalSelectionMode : int;
class CGraphicalScreenRepaintMessage;
class CGraphicalScreenWindowMessage;
class CRenderingContext;
class CCursorPosition;
class CTimeOfOperatorActivityTagClass;

// Devices, CAN and the I/O manager.
class CIOManagerHeartbeat;
class CRequest;
class CRequestUpdate;
class CResponse;
class CDeviceHandlerConnectionInfo;
class CDeviceError;
class CManualRestart;
enum EDeviceCommandEvent : int;
enum EDeviceConfigurationChangeEvent : int;
class CParamEditQueryRequest;
class CParamEditQueryResponse;
struct CCANFrame;
class CDebugCANFrame_Internal;
class CJ1939DiagnosticMessage;
class CCANSensorDiagnostics;
class CCANFrameBuffer;
enum ECANBufferingEvent : int;
class CRadioInfo;
class CIvraInfo;
class CRawLaserStrike;
class CQJ655BenchInfo;
class CK7W3SoftwareID;
class CKWOBLFeatureStatus;
class CHarnikFlagsMessage;
class COB587FlagsMessage;
enum EHardwareEvent : int;

// Positioning.
class CMachinePosition;
class CMachinePositionStatus;
class CGPSInfo;
class CGPSDiagnosticInfo;
class CSatelliteDataArray;
enum ESatelliteDOPDataEvent : int;
class CLLH;
class CAntennaPositionDetails;
class CQYJInfo;
class CQYJSensorData;
class CQYJStopWithCompleteEvent;
class CTamsoInfo;
class CTamsoScratchpadMessage;
class CQXJData;
class CQXJQYJData;
class CCircleFitProgress;
class CTrainingModeJumpPosition;
class CProcessPositionRequest;
class CProcessPositionResponse;

// Machine control.
class CValveDriveContainer;
class CAutoManualSwitchState;
class CSwitchToInActiveAutoState;
class CSetSystemType;
class CDynamicLiftOffsets;
enum EInterlockState : int;
enum EAutoControlsEvent : int;
enum EDeadbandStatusChange : int;
class CSetInterlockStateTagClass;
class CDowngradeAutoToInactiveAutoTagClass;
class CToggleAutoManualSwitchStateTagClass;
class CToggleValveCalAutoManualSwitchStateTagClass;
class CValveCalibrationFileToLoadTagClass;
class CValveSpeedTestModeHorizontalCorrectionTagClass;

// Designs and guidance.
class CDesignFileDetails;
class CReferenceSurfaceList;
class CPagingSchemeMessage;
class CPagedEntry;
class CGuidableLine;
class CProfileDesignEntities;
class CCrossSectionDesignEntities;
class CPlanViewDesignEntities;
class CStationingAndOffset;
class CBestElementSearch;
class CBestElementResult;
class CHorizontalGuidanceParameters;
class CVerticalGuidanceParameters;
class CReachGuidanceParameters;
class CActiveProfile;
class CDesignPlaneParameters;
class CNamedAlignmentNameList;
class CLineworkStream;
class CNearestAvoidZoneDistance;
class CAvoidanceZoneEntities;
class CDXFEntities;
enum ELiftStyleFromRoad : int;

// Coverage and reporting.
class CCompactionData;
class CKZQProofingSummary;
class CInFieldCompactionReportResponse;

// Office link, data sync and storage.
class CFileTransferRequest;
enum EFileTxCompletionStatus : int;
class CFTPSyncProgress;
class CFTPSyncUIUpdate;
namespace USBDataSync {
class CUSBMessage;
}
class CRemovableStorageDeviceEvent;
enum ERASManagerEvent : int;
