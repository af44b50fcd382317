#pragma once
// Machine dimensions from the total station's scratchpad: the observations the site controller
// stored for the kerb-and-gutter machine's platform or for one mould are reduced to points in the
// instrument's frame and written to the settings store. The scratchpad arrives over a radio
// link, so every record is checked before anything is written: enough observations, angles
// within one turn, and a finite point out of every reduction; a scratchpad that fails any check
// writes nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "SharedLib/numeric/Coord.h"
#include "devices/handlers/InstrumentCorrections.h"
#include "devices/totalstation/ScratchPad.h"

namespace kavren::setup {

// Observations a measure-up needs.
constexpr size_t kInstallationObservations = 9;
constexpr size_t kMoldObservations = 5;
// Raw angle units in a full turn.
constexpr uint32_t kAngleUnitsPerTurn = 4000000;

// Reduces one raw observation with the corrections: x towards the quarter turn of the
// horizontal angle, y towards its zero, z up, metres. False for an angle of a turn or more or a
// point that is not finite.
bool ReduceObservation(const CScratchPad::CKavrenMeasureup::CObservation& observation,
                       const CInstrumentCorrections& corrections, C3DCoord* point);

// What a fetch came to: the points to write, or the message that tells why nothing is.
struct CScratchpadOutcome {
  UINT m_nMessage = 0;               // the message to show; 0 for none
  bool m_bWrite = false;             // the points are good and are to be written
  bool m_bSideshiftWarning = false;  // written, but the machine is set up without sideshift
  std::vector<C3DCoord> m_points;    // observation order
};

// The records of a scratchpad as a fetch looks for them (the first of each kind).
struct CScratchpadRecords {
  const CScratchPad::CEnvironmental* m_pEnvironmental = nullptr;
  const CScratchPad::CKavrenMeasureup* m_pInstallation = nullptr;
  const CScratchPad::CKavrenMeasureup* m_pMold = nullptr;
  const CScratchPad::CKavrenMeasureup* m_pDaily = nullptr;
};
CScratchpadRecords FindScratchpadRecords(const CScratchPad* scratchPad);

// The platform points from a scratchpad (null: none arrived). hasSideshift: the machine setting.
CScratchpadOutcome EvaluatePlatform(const CScratchPad* scratchPad, bool hasSideshift);
// The five mould points.
CScratchpadOutcome EvaluateMold(const CScratchPad* scratchPad);

// Writes a good outcome in one revision: the platform points and the retrieved flag, or the
// named mould's points (its record created when new; the current mould name written again
// when it is that mould). Then clears the daily measure-up and announces configuration change 1.
void WritePlatformPoints(const CScratchpadOutcome& outcome);
void WriteMoldPoints(const std::string& moldName, const CScratchpadOutcome& outcome);

}  // namespace kavren::setup
