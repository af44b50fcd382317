/*
 * Checks that the type list, the name table and the handler overloads made from the catalogue rows
 * agree with one another and with an order written out by hand. A helper sends one message of each
 * row straight to a receiver: one test gives it a recorder that overrides every handler, another a
 * receiver that overrides a single one. The recorder notes the position of the handler that ran,
 * so its list must count up from zero. The last test goes through the publishing path instead and
 * compares pool block counts around a message that has no subscriber.
 */
#include "SharedLib/bus/MessageCatalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/QueuedMessageHandler.h"
#include "SharedLib/testing/BusTestTypes.h"

namespace {

// The program's message types in handler order.
const char* const kHandlerOrder[] = {
    "CIvraInfo",
    "CRemovableStorageDeviceEvent",
    "CBeeperMessage",
    "CCpuLoad",
    "CProgramLogSettingsMessage",
    "CProgramLogHeader",
    "CProgramLogEntry",
    "CSimpleMessage<ERASManagerEvent, unsigned int>",
    "CSatelliteDataArray",
    "CSimpleMessage<ESatelliteDOPDataEvent, unsigned int>",
    "CLLH",
    "CTypeTaggedMessage<CTimeOfOperatorActivityTagClass, DWORD>",
    "CTypeTaggedMessage<CSetInterlockStateTagClass, EInterlockState>",
    "CTypeTaggedMessage<CDowngradeAutoToInactiveAutoTagClass, std::pair<DWORD, CString>>",
    "CTypeTaggedMessage<CToggleValveCalAutoManualSwitchStateTagClass, std::pair<BYTE, DWORD>>",
    "CTypeTaggedMessage<CToggleAutoManualSwitchStateTagClass, std::pair<BYTE, DWORD>>",
    "CSwitchToInActiveAutoState",
    "CAutoManualSwitchState",
    "CDeviceError",
    "CValveDriveContainer",
    "CTamsoScratchpadMessage",
    "CQXJQYJData",
    "CQXJData",
    "CTamsoInfo",
    "CIOManagerHeartbeat",
    "CRadioInfo",
    "CRawLaserStrike",
    "CResponse",
    "CRequestUpdate",
    "CRequest",
    "CDeviceHandlerConnectionInfo",
    "CQJ655BenchInfo",
    "CSimpleMessage<double, unsigned int>",
    "CSimpleMessage<EDeviceCommandEvent, unsigned int>",
    "CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>",
    "CSimpleMessage<std::shared_ptr<CCANFrameBuffer>, ECANBufferingEvent>",
    "CBestElementSearch",
    "CBestElementResult",
    "CDesignFileDetails",
    "CCursorPosition",
    "CReferenceSurfaceList",
    "CPagingSchemeMessage",
    "CPagedEntry",
    "CGuidableLine",
    "CProfileDesignEntities",
    "CCrossSectionDesignEntities",
    "CPlanViewDesignEntities",
    "CStationingAndOffset",
    "CSetSystemType",
    "CProcessPositionResponse",
    "CProcessPositionRequest",
    "CInFieldCompactionReportResponse",
    "CKWOBLFeatureStatus",
    "CParamEditQueryResponse",
    "CParamEditQueryRequest",
    "CK7W3SoftwareID",
    "USBDataSync::CUSBMessage",
    "CFTPSyncUIUpdate",
    "CFTPSyncProgress",
    "CSimpleMessage<CString, unsigned int>",
    "CReachGuidanceParameters",
    "CSimpleMessage<EBeeperLaserCatcherEvent, unsigned int>",
    "CActiveProfile",
    "CCircleFitProgress",
    "CDynamicLiftOffsets",
    "CSimpleMessage<ELiftStyleFromRoad, unsigned int>",
    "CSimpleMessage<EDeadbandStatusChange, unsigned int>",
    "CCANFrame",
    "CSimpleMessage<std::vector<BYTE>, unsigned int>",
    "CSimpleMessage<EFileTxCompletionStatus, LONG>",
    "CKZQProofingSummary",
    "CRenderingContext",
    "CCompactionData",
    "CHarnikFlagsMessage",
    "COB587FlagsMessage",
    "CFileTransferRequest",
    "CTypeTaggedMessage<CValveCalibrationFileToLoadTagClass, CString>",
    "CNamedAlignmentNameList",
    "CLineworkStream",
    "CQYJSensorData",
    "CAntennaPositionDetails",
    "CDesignPlaneParameters",
    "CTrainingModeJumpPosition",
    "CTypeTaggedMessage<CValveSpeedTestModeHorizontalCorrectionTagClass, double>",
    "CCANSensorDiagnostics",
    "CMessageBoxDetails",
    "CSimpleMessage<EGraphicalSelectionMode, unsigned int>",
    "CGPSDiagnosticInfo",
    "CNearestAvoidZoneDistance",
    "CAvoidanceZoneEntities",
    "CDXFEntities",
    "SystemSnap::CScreenSnapResult",
    "CHorizontalGuidanceParameters",
    "CVerticalGuidanceParameters",
    "CQYJInfo",
    "CGPSInfo",
    "CMachinePosition",
    "CMachinePositionStatus",
    "CSimpleMessage<EOptionsChange, unsigned int>",
    "CSimpleMessage<EInterlockState, unsigned int>",
    "CSimpleMessage<EBeeperGradeEvent, unsigned int>",
    "CSimpleMessage<EAutoControlsEvent, unsigned int>",
    "CGraphicalScreenRepaintMessage",
    "CGraphicalScreenWindowMessage",
    "store::CRevision",
    "CJ1939DiagnosticMessage",
    "CDebugCANFrame_Internal",
    "CRegisterTimeoutMessage",
    "CQYJStopWithCompleteEvent",
    "CManualRestart",
    "CQM_FlashingMessageData",
    "CTypeTaggedMessage<CLanguageChangeTagClass, CString>",
    "CShutdown",
    "CThreadedJob",
    "CSimpleMessage<EConfigurationChange, unsigned int>",
    "CSimpleMessage<ESimpleUIEvent, unsigned int>",
    "CSystemSnapCompressionCompleteMessage",
    "CTrackedNotificationReplyMessage",
    "CTrackedNotificationMessageData",
    "CSimpleMessage<EHardwareEvent, unsigned int>",
};

// Overrides every handler slot and records the catalogue position of each delivery.
class CSlotRecorder : public CNullMessageInterface {
 public:
// The number recorded belongs to the overload that ran, not to the message sent, so a message that
// lands in another type's handler shows up as a wrong position.
#define QM_RECORD_SLOT(row)                                                     \
  void ProcessMessage(std::shared_ptr<const QM_CATALOGUE_TYPE(row)>) override { \
    m_vecSlots.push_back(kCatalogueIndex<QM_CATALOGUE_TYPE(row)>);              \
  }
  // Expanding the same rows as the interface leaves no handler to the base class, whose version
  // would drop the message unrecorded. A row listed twice would not compile, since a class cannot
  // declare the same member twice.
  QM_MESSAGE_CATALOGUE(QM_RECORD_SLOT)
#undef QM_RECORD_SLOT
  std::vector<int> m_vecSlots;
};

// Delivers one message of every catalogue type to the receiver, in catalogue order. The one
// expansion of the catalogue that makes a CMessage<T> of every type: both tests below share it.
void DeliverOneOfEveryType(CMessageInterface& receiver) {
// The payload is null, so no payload object has to be built; a receiver passed to this helper must
// not dereference what its handler gets.
#define QM_DELIVER(row) CMessage<QM_CATALOGUE_TYPE(row)>(nullptr).DeliverTo(receiver);
  QM_MESSAGE_CATALOGUE(QM_DELIVER)
#undef QM_DELIVER
}

}  // namespace

TEST(MessageCatalogue, HoldsEveryTypeInHandlerOrder) {
  // Ends the test on a mismatch, because the loop below reads kHandlerOrder at every catalogue
  // index and would run past a shorter table.
  ASSERT_EQ(kCatalogueSize, std::size(kHandlerOrder));
  // The names are the row text without its outer parentheses, so spacing counts: a row spelled
  // without the space after a comma fails here.
  for (size_t i = 0; i < kCatalogueSize; ++i) EXPECT_STREQ(GetCatalogueTypeName(i), kHandlerOrder[i]) << i;
  EXPECT_EQ(GetCatalogueTypeName(kCatalogueSize), nullptr);
  EXPECT_EQ(kCatalogueIndex<CIvraInfo>, 0);
  // The table above has 120 entries, so 118 is the last but one; adding or removing a row before
  // it shifts this number.
  EXPECT_EQ(kCatalogueIndex<CTrackedNotificationMessageData>, 118);
  EXPECT_FALSE(kIsCatalogueType<int>);
}

TEST(MessageCatalogue, EveryTypeReachesItsOwnHandlerSlot) {
  CSlotRecorder recorder;
  DeliverOneOfEveryType(recorder);
  // A dropped delivery makes the list shorter and a doubled one longer. The loop below also needs
  // the full length to stay in range.
  ASSERT_EQ(recorder.m_vecSlots.size(), kCatalogueSize);
  for (size_t i = 0; i < kCatalogueSize; ++i) EXPECT_EQ(recorder.m_vecSlots[i], static_cast<int>(i));
}

TEST(MessageCatalogue, AReceiverIgnoresEveryTypeItDoesNotHandle) {
  class CPositionsOnly : public CMessageTrigger {
   public:
    using CMessageTrigger::ProcessMessage;
    // Overrides one overload only; every other type ends in the interface's empty handler, which
    // leaves the count alone.
    void ProcessMessage(std::shared_ptr<const CMachinePosition>) override { ++m_count; }
    int m_count = 0;
  };
  CPositionsOnly receiver;
  DeliverOneOfEveryType(receiver);
  EXPECT_EQ(receiver.m_count, 1);
}

TEST(MessageCatalogue, OperatorActivityReachesNobody) {
  using CActivity = CTypeTaggedMessage<CTimeOfOperatorActivityTagClass, DWORD>;
  PublishAsync(MakePooled<CActivity>(CActivity{1}));  // lets the pools grow
  // Taken after the first publish, so blocks that stay in use from then on are already part of the
  // baseline.
  const LONG inUse = TotalPoolBlocksInUse();
  PublishAsync(MakePooled<CActivity>(CActivity{12345}));
  // MakePooled puts payload and control block together, so a reference still held after the
  // publish would keep that block and leave the count above the baseline.
  EXPECT_EQ(TotalPoolBlocksInUse(), inUse);
  EXPECT_EQ(GetSubscriberList<CActivity>()->GetSubscriberCount(), 0);
}
