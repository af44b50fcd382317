/*
 * Evaluation and storing are kept apart here. An evaluate function picks the records it needs,
 * takes the corrections from the environmental one, reduces the observations to points and judges
 * them without touching the settings store. Its outcome then goes to the matching write function,
 * which returns at once unless the outcome is marked for writing, so a caller can show the message
 * in between. Points keep their observation order all the way, and the write functions alone tie
 * each index to a settings key.
 */
#include "Kavren/setup/ScratchpadRetrieval.h"

#include <cmath>

#include "Kavren/settings/Mold.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/MachineSetupCommon.h"
#include "SharedLib/trace/Trace.h"
#include "settings/AppSettings.h"

namespace kavren::setup {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Stands for "no value". It is a finite number, so std::isfinite does not catch it and it has to
// be compared for separately.
constexpr double kNone = 1e308;
constexpr UINT kFailedToRetrieve = 131;
constexpr UINT kNoEnvironmentalData = 364;
constexpr UINT kSideshiftMissing = 375;
constexpr UINT kSideshiftUnexpected = 376;
// In metres. The smallest nonzero raw distance is 1 / 100000 = 0.00001 m, ten thousand times this
// limit, so rounding is absorbed without a real reading being taken for zero.
constexpr double kZeroLength = 1e-9;

void LogError(const char* text) { WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "%s", text); }

// Starts from a fresh outcome, so m_bWrite is false and points that were already reduced are
// dropped.
CScratchpadOutcome Refused(UINT message) {
  CScratchpadOutcome outcome;
  outcome.m_nMessage = message;
  return outcome;
}

double Norm(const C3DCoord& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

// The checks every fetch shares: a scratchpad with a measure-up and the environmental record,
// and the transform from it (scale 1, orientation 0, the record's distance correction).
bool Prepare(const CScratchpadRecords& records, CInstrumentCorrections* corrections, CScratchpadOutcome* refused) {
  // Tested before the environmental record, so an empty or null scratchpad gives 131 and not 364.
  // A daily measure-up alone passes here and is refused later by the evaluate function, which
  // needs its own kind.
  if (!records.m_pInstallation && !records.m_pMold && !records.m_pDaily) {
    LogError("Scratchpad didn't contain mold, platform or calibration measurements!");
    *refused = Refused(kFailedToRetrieve);
    return false;
  }
  if (!records.m_pEnvironmental) {
    LogError("Scratchpad didn't contain environmental data - can't transform any positions!");
    *refused = Refused(kNoEnvironmentalData);
    return false;
  }
  // The record's scale factor is not applied: the scale stays 1.
  corrections->SetFrom(records.m_pEnvironmental->m_dPpm, kNone);
  // Set after SetFrom so that these values replace whatever it left in the two fields.
  corrections->m_dScale = 1.0;
  corrections->m_dOrientation = 0.0;
  return true;
}

// Reduces the first count observations; false when the record holds fewer or one is not good.
bool ReduceAll(const CScratchPad::CKavrenMeasureup& record, size_t count, const CInstrumentCorrections& corrections,
               std::vector<C3DCoord>* points) {
  // Checked up front because the loop indexes without a bounds check. Observations beyond count
  // are ignored.
  if (record.m_observations.size() < count) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError,
                       "Scratchpad measure-up holds %u observations, %u are needed",
                       static_cast<unsigned>(record.m_observations.size()), static_cast<unsigned>(count));
    return false;
  }
  // On a false return the points before the bad observation remain in the vector; both callers
  // then return a new refused outcome instead of this one.
  points->clear();
  for (size_t i = 0; i < count; ++i) {
    C3DCoord point;
    if (!ReduceObservation(record.m_observations[i], corrections, &point)) {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Scratchpad observation %u is not usable",
                         static_cast<unsigned>(i));
      return false;
    }
    points->push_back(point);
  }
  return true;
}

}  // namespace

bool ReduceObservation(const CScratchPad::CKavrenMeasureup::CObservation& observation,
                       const CInstrumentCorrections& corrections, C3DCoord* point) {
  // The instrument records angles below one full turn; a raw angle at or past it comes from a
  // damaged record, and a point made from it would be stored as the machine's dimensions.
  if (observation.m_uHorizontal >= kAngleUnitsPerTurn || observation.m_uZenith >= kAngleUnitsPerTurn) return false;
  CPolarMeasurement polar;
  // The product is formed in double, so a large raw angle cannot overflow: 500,000 units give 2 *
  // pi * 500,000 / 4,000,000 = pi / 4, or 45 degrees.
  polar.m_dHorizontal = 2 * kPi * observation.m_uHorizontal / kAngleUnitsPerTurn;
  polar.m_dZenith = 2 * kPi * observation.m_uZenith / kAngleUnitsPerTurn;
  // One raw unit is 0.01 mm: 10,000,000 becomes 100 m.
  polar.m_dDistance = observation.m_uSlopeDistance / 100000.0;
  const CLocalOffset local = corrections.PolarToLocal(polar);
  // A bad correction shows up only in the result, so the offsets are tested and not the inputs.
  // The caller's point is left untouched on failure.
  if (!std::isfinite(local.m_dEast) || !std::isfinite(local.m_dNorth) || !std::isfinite(local.m_dHeight) ||
      local.m_dEast == kNone || local.m_dNorth == kNone || local.m_dHeight == kNone)
    return false;
  *point = C3DCoord{local.m_dEast, local.m_dNorth, local.m_dHeight};
  return true;
}

// The returned pointers refer to records the scratchpad holds and own nothing, so the scratchpad
// must outlive them.
CScratchpadRecords FindScratchpadRecords(const CScratchPad* scratchPad) {
  CScratchpadRecords records;
  if (!scratchPad) return records;
  for (const auto& record : scratchPad->GetRecords()) {
    if (!record) continue;
    if (!records.m_pEnvironmental) records.m_pEnvironmental = record->AsEnvironmental();
    const CScratchPad::CKavrenMeasureup* measureup = record->AsKavrenMeasureup();
    if (!measureup) continue;
    // A measure-up that is neither installation nor mold lands in the daily slot. An occupied slot
    // is kept, so a second record of the same kind has no effect.
    const CScratchPad::CKavrenMeasureup** slot =
        measureup->m_eKind == CScratchPad::CKavrenMeasureup::eInstallation ? &records.m_pInstallation
        : measureup->m_eKind == CScratchPad::CKavrenMeasureup::eMold       ? &records.m_pMold
                                                                           : &records.m_pDaily;
    if (!*slot) *slot = measureup;
  }
  return records;
}

CScratchpadOutcome EvaluatePlatform(const CScratchPad* scratchPad, bool hasSideshift) {
  const CScratchpadRecords records = FindScratchpadRecords(scratchPad);
  CInstrumentCorrections corrections;
  CScratchpadOutcome outcome;
  if (!Prepare(records, &corrections, &outcome)) return outcome;
  if (!records.m_pInstallation) {
    LogError("Scratchpad didn't contain any platform measurements!");
    return Refused(kFailedToRetrieve);
  }
  if (!ReduceAll(*records.m_pInstallation, kInstallationObservations, corrections, &outcome.m_points))
    return Refused(kFailedToRetrieve);
  // Observations 7 and 8 are the rear mast's top and bottom at maximum sideshift. A zero distance
  // gives a point at the origin whatever its angles, which is how an observation that was not
  // taken is recognised.
  const bool maxTopZero = Norm(outcome.m_points[7]) <= kZeroLength;
  const bool maxBottomZero = Norm(outcome.m_points[8]) <= kZeroLength;
  // With sideshift, one zero point of the two is enough to refuse. Without it, one nonzero point
  // is enough to warn, but the points are still written.
  if (hasSideshift && (maxTopZero || maxBottomZero)) return Refused(kSideshiftMissing);
  if (!hasSideshift && (!maxTopZero || !maxBottomZero)) {
    outcome.m_bSideshiftWarning = true;
    outcome.m_nMessage = kSideshiftUnexpected;
  }
  outcome.m_bWrite = true;
  return outcome;
}

// Runs the same steps as EvaluatePlatform without the sideshift test, so its message is either 0
// or a refusal.
CScratchpadOutcome EvaluateMold(const CScratchPad* scratchPad) {
  const CScratchpadRecords records = FindScratchpadRecords(scratchPad);
  CInstrumentCorrections corrections;
  CScratchpadOutcome outcome;
  if (!Prepare(records, &corrections, &outcome)) return outcome;
  if (!records.m_pMold) {
    LogError("Scratchpad didn't contain any mold measurements!");
    return Refused(kFailedToRetrieve);
  }
  if (!ReduceAll(*records.m_pMold, kMoldObservations, corrections, &outcome.m_points))
    return Refused(kFailedToRetrieve);
  outcome.m_bWrite = true;
  return outcome;
}

namespace {

// Must run after the commit, so that whoever reads the settings on the announcement finds the new
// points and the daily calibration already cleared.
void AfterFetch() {
  ClearDailyCalibration();
  PublishConfigurationChange(1, 0);
}

}  // namespace

void WritePlatformPoints(const CScratchpadOutcome& outcome) {
  // The size test guards the fixed indices below, which go up to p[8].
  if (!outcome.m_bWrite || outcome.m_points.size() < kInstallationObservations) return;
  CPavingKeys& k = GetPavingKeys();
  const std::vector<C3DCoord>& p = outcome.m_points;
  store::CChangeSet changes;
  // The observation order differs from the key order: the body point is the fifth observation, and
  // the front and rear targets are the sixth and seventh.
  k.KerbInstallationBodyPoint.SetValue(p[4], &changes);
  k.KerbInstallationFrontMastTop.SetValue(p[0], &changes);
  k.KerbInstallationFrontMastBottom.SetValue(p[1], &changes);
  k.KerbInstallationFrontMastTarget.SetValue(p[5], &changes);
  k.KerbInstallationRearMastMinSideshiftTop.SetValue(p[2], &changes);
  k.KerbInstallationRearMastMinSideshiftBottom.SetValue(p[3], &changes);
  k.KerbInstallationRearMastMinSideshiftTarget.SetValue(p[6], &changes);
  k.KerbInstallationRearMastMaxSideshiftTop.SetValue(p[7], &changes);
  k.KerbInstallationRearMastMaxSideshiftBottom.SetValue(p[8], &changes);
  // Goes into the same change set as the points, so the flag and the points it vouches for arrive
  // together.
  k.KerbInstallationRetrieved.SetValue(1, &changes);
  changes.Commit();
  AfterFetch();
}

void WriteMoldPoints(const std::string& moldName, const CScratchpadOutcome& outcome) {
  if (!outcome.m_bWrite || outcome.m_points.size() < kMoldObservations || moldName.empty()) return;
  CPavingKeys& k = GetPavingKeys();
  store::CAppSettings* store = k.KerbCurrentMoldName.GetStore();
  // Leaves before anything is changed, so neither the daily calibration is cleared nor a change
  // announced.
  if (!store) return;
  CMold mold(moldName);
  // The mould uses the store of the paving keys, so its points and the current mould name can
  // share one change set.
  mold.Initialise(*store);
  const std::vector<C3DCoord>& p = outcome.m_points;
  store::CChangeSet changes;
  mold.Point1.SetValue(p[0], &changes);
  mold.Point2.SetValue(p[1], &changes);
  mold.Point3.SetValue(p[2], &changes);
  mold.BackPoint.SetValue(p[3], &changes);
  mold.MoldExit.SetValue(p[4], &changes);
  // The installed mould's working copy follows a new revision of its name.
  if (k.KerbCurrentMoldName.GetValue() == moldName) k.KerbCurrentMoldName.SetValue(moldName, &changes);
  changes.Commit();
  AfterFetch();
}

}  // namespace kavren::setup
