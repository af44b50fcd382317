#pragma once
// The paving program's latest-value store: the newest message of fifteen types with the tick at
// which it arrived, for screens, views and modules that need a current value without subscribing
// and queueing every message. Read a value with its maximum age (0 for any age):
//
//   std::shared_ptr<const C3DSolution> solution = KeepLatestMessage::GetLatest<C3DSolution>(1000).Get();
//
// The store subscribes (as a synchronous subscriber, not counted as a consumer) to every type of
// the list while it exists; the records it fills outlive it, so a value kept before the store went
// can still be read. Reading before the store exists finds nothing.

#include "SharedLib/threads/LatestMessage.h"

class C3DSolution;
class CGuidableLine;
class CCalibrationMeasureupSolution;
class CNavigationParameters;
class CStationingAndOffset;
class CTamsoInfo;
class CPaver2DControlSystemOffsets;
class CSensorDiagnosticsData;
class CDimensionsStatus;
class CTamsoScratchpadMessage;
class CGraphicalEntityStoreMessage;
class CCrossSectionDesignEntities;
class CDesignPlaneApproximation;
class CVirtualElevationController;
class COrientationFilterData;

namespace KeepLatestMessage {

// The fifteen kept types, outermost level first.
using CPavingKeptTypes =
    SubscribeMessage::LatestList<CTamsoInfo, C3DSolution, CTamsoScratchpadMessage, CNavigationParameters, CGuidableLine,
                                 CCalibrationMeasureupSolution, CDimensionsStatus, COrientationFilterData,
                                 CSensorDiagnosticsData, CStationingAndOffset, CCrossSectionDesignEntities,
                                 CDesignPlaneApproximation, CPaver2DControlSystemOffsets, CGraphicalEntityStoreMessage,
                                 CVirtualElevationController>::type;

}  // namespace KeepLatestMessage

namespace kavren {

// Makes the process-wide store on the first call (start-up makes it before any module exists).
void GetLatestValueStore();
bool HaveLatestValueStore();
// Deletes the store (ExitInstance, after the modules have stopped; an exit hook otherwise).
void DeleteLatestValueStore();
// Empties every kept record; the ticks stay.
void ClearLatestValues();

}  // namespace kavren
