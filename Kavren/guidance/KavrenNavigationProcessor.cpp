/*
 * Feeds the current engine and queries it for each solved position. An engine message sets the
 * engine, its location handles and the paging scheme; page messages then fill the engine, and
 * until one is held, pages and solutions are dropped. A solution leads to two plane queries, one
 * for each side of the screed, whose combined status decides what is published and also travels on
 * into the cross-section.
 */
#include "Kavren/guidance/KavrenNavigationProcessor.h"

#include <cmath>

#include "Kavren/guidance/SolutionAccess.h"
#include "Kavren/messages/DesignPlaneApproximation.h"
#include "Kavren/messages/NavigationEngineMessage.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/settings/PavingKeys.h"
#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "NavigationEngineLib/guidance/SectionRecordPool.h"
#include "NavigationEngineLib/paging/PagedEntry.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/time/VirtualTick.h"

namespace kavren {

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr int kLeftMast = 1;
constexpr int kRightMast = 2;

template <typename T>
void Publish(std::shared_ptr<const T> payload) {
  (new CMessage<T>(std::move(payload)))->Publish();
}

// The plan direction from a to b, of unit length unless the points are closer than 1e-9 m.
C3DCoord PlanDirection(const C3DCoord& a, const C3DCoord& b) {
  C3DCoord u{b.x - a.x, b.y - a.y, 0};
  const double length = std::hypot(u.x, u.y);
  // Closer points would mean dividing by almost 0. The raw difference is returned instead, so a
  // shift along it is next to nothing and the shifted point falls on the unshifted one.
  if (length >= 1e-9) {
    u.x /= length;
    u.y /= length;
  }
  return u;
}

}  // namespace

CKavrenNavigationProcessor::CKavrenNavigationProcessor(HANDLE startEvent, SKavrenNavigationSources sources)
    : CSubscribingObject(startEvent, true), m_sources(std::move(sources)) {}

CKavrenNavigationProcessor::~CKavrenNavigationProcessor() {
  // The thread has to end first, because message handling on it passes these handles to the engine
  // as raw pointers.
  EndThreadBeforeDestruction();
  for (auto& handle : m_aHandles) handle.reset();
}

void CKavrenNavigationProcessor::ThreadBody() {
  while (!IsStopRequested()) WaitAndProcessMessages(INFINITE);
}

void CKavrenNavigationProcessor::ProcessMessage(std::shared_ptr<const CNavigationEngineMessage> payload) {
  if (!payload || payload->m_bDesignUnloaded || !payload->m_pEngine) {
    Publish(std::make_shared<const CPagingSchemeMessage>(nullptr, 0));
    m_pEngine.reset();
    return;
  }
  m_pEngine = payload->m_pEngine;
  // Every query point gets its own handle from the engine that will be queried, so handles of an
  // earlier engine are never used with this one.
  for (auto& handle : m_aHandles) handle = m_pEngine->CreateLocationHandle();
  std::shared_ptr<const CPagingSchemeMessage> scheme = m_pEngine->CreatePagingSchemeMessage();
  // An engine without a scheme still causes a message, which takes the place of the scheme sent
  // before.
  if (!scheme) scheme = std::make_shared<const CPagingSchemeMessage>(nullptr, 0);
  Publish(std::move(scheme));
}

void CKavrenNavigationProcessor::ProcessMessage(std::shared_ptr<const CPagedEntry> payload) {
  // Only pages tagged 0 are passed on; one that arrives after an unload finds no engine and is
  // dropped.
  if (!payload || !m_pEngine || payload->m_nTag != 0) return;
  m_pEngine->OnPagedEntry(std::move(payload));
}

// Asks the engine for a plane under each side from three points: the side's own point, the point
// `back` metres behind it, and that one shifted sideways. The engine must be set unless the
// selected mast is neither side, where the record is returned untouched.
CDesignPlaneApproximation CKavrenNavigationProcessor::ComputePlanes(const C3DSolution& solution) {
  CDesignPlaneApproximation record;
  CPavingKeys& keys = GetPavingKeys();
  const int mast = keys.PaverMastSelected.GetValue();
  C3DCoord a;
  C3DCoord b;
  double back = 0;
  double inward = keys.PaverDesignPlaneCreationPointInwardsDistance.GetValue();
  if (mast == kLeftMast) {
    a = SolutionPoint(solution, eLeftDesignPlanePoint);
    b = SolutionPoint(solution, eRightDesignPlanePoint);
    back = keys.PaverLeftMast.MastCentreBackToScreedTrailingEdge.GetValue();
  } else if (mast == kRightMast) {
    a = SolutionPoint(solution, eRightDesignPlanePoint);
    b = SolutionPoint(solution, eLeftDesignPlanePoint);
    back = keys.PaverRightMast.MastCentreBackToScreedTrailingEdge.GetValue();
    // With the right mast, u runs from right to left, so negating the distance keeps the shift
    // running from left to right: 0.5 along (1, 0) and -0.5 along (-1, 0) both give +0.5.
    inward = -inward;
  } else {
    return record;
  }
  const double theta = SolutionDirection(solution);
  // The heading counts clockwise from north, so forward is (sin, cos) and its negative points
  // behind: at 30 degrees and 1 m back the offset is (-0.5, -0.866).
  const C3DCoord offset{-back * std::sin(theta), -back * std::cos(theta), 0};
  const C3DCoord u = PlanDirection(a, b);
  const C3DCoord a1{a.x + offset.x, a.y + offset.y, a.z};
  const C3DCoord a2{a1.x + inward * u.x, a1.y + inward * u.y, a.z};
  const C3DCoord b1{b.x + offset.x, b.y + offset.y, b.z};
  const C3DCoord b2{b1.x + inward * u.x, b1.y + inward * u.y, b.z};
  const int first = m_pEngine->GetDesignPlaneNormal(
      a, m_aHandles[eFirstSide].get(), nullptr, nullptr, a1, m_aHandles[eFirstSideBack].get(), a2,
      m_aHandles[eFirstSideBackInward].get(), record.m_firstNormal, record.m_firstPoint);
  const int second = m_pEngine->GetDesignPlaneNormal(
      b, m_aHandles[eSecondSide].get(), nullptr, nullptr, b1, m_aHandles[eSecondSideBack].get(), b2,
      m_aHandles[eSecondSideBackInward].get(), record.m_secondNormal, record.m_secondPoint);
  // Only two computed planes are planes the elevation control may follow.
  if (first == 3 || second == 3)
    record.m_nStatus = CDesignPlaneApproximation::ePageMissing;
  else if (first == 1 && second == 1)
    record.m_nStatus = CDesignPlaneApproximation::eBothPlanes;
  else
    record.m_nStatus = CDesignPlaneApproximation::eNoPlane;
  record.m_nTick = GetCurrentTickCount();
  return record;
}

void CKavrenNavigationProcessor::ProcessMessage(std::shared_ptr<const C3DSolution> payload) {
  if (!payload || !m_pEngine || !m_pEngine->m_bLoaded) return;
  const CDesignPlaneApproximation record = ComputePlanes(*payload);
  // With a page missing nothing is sent, so subscribers are left with the record before it.
  if (record.m_nStatus != CDesignPlaneApproximation::ePageMissing &&
      record.m_nStatus != CDesignPlaneApproximation::eNotComputed)
    Publish(std::shared_ptr<const CDesignPlaneApproximation>(MakePooled<CDesignPlaneApproximation>(record)));
  // Does not depend on the record having been published: a section is also built while a page is
  // missing, and carries that status.
  if (m_sources.m_currentScreen && m_sources.m_currentScreen() == kCrossSectionScreen)
    PublishSection(*payload, record.m_nStatus);
}

void CKavrenNavigationProcessor::PublishSection(const C3DSolution& solution, unsigned planeStatus) {
  CPavingKeys& keys = GetPavingKeys();
  const int mast = keys.PaverMastSelected.GetValue();
  if (mast != kLeftMast && mast != kRightMast) {
    Publish(std::make_shared<const CCrossSectionDesignEntities>());
    return;
  }
  const C3DCoord left = SolutionPoint(solution, eLeftMastPoint);
  const C3DCoord right = SolutionPoint(solution, eRightMastPoint);
  const C3DCoord reference = mast == kLeftMast ? left : right;
  const C3DCoord u = PlanDirection(left, right);
  const C3DCoord p = SolutionPoint(solution, eCrossSectionReferencePoint);
  // Signed distance of the reference point from the selected mast, along the line from left to
  // right: 5 m right of the left mast gives 5, 5 m left of the right mast gives -5.
  const double shift = (p.x - reference.x) * u.x + (p.y - reference.y) * u.y;
  const double theta = SolutionDirection(solution);
  // Across the machine to its right; a missing heading is passed on as missing instead of being
  // turned.
  const double azimuth = theta == kNoValue ? kNoValue : theta + kHalfPi;

  const DWORD timeStamp = GetCurrentTickCount();
  std::shared_ptr<CCrossSectionDesignEntities> section =
      TakeSectionRecord(m_sectionRecords, timeStamp, [] { return MakePooled<CCrossSectionDesignEntities>(kNoValue); });
  // The record may have been used for an earlier section, so its values are written again each
  // time.
  section->SetSectionDirection(azimuth);
  section->m_nTimeStamp = timeStamp;
  section->m_nVerticalResult = static_cast<int>(planeStatus);
  section->m_dHeading = theta;
  const C3DCoord forward = FrameForward(solution, 0);
  // Rise over plan length, so neither the heading nor the vector's length affects the pitch.
  section->m_dMachinePitch = std::atan(forward.z / std::hypot(forward.x, forward.y));
  section->m_Centre = {p.x, p.y, 0};
  section->m_dDirection = azimuth;
  // BuildCrossSection is given half the section's length: a 4 m screed gives 20 * 4 / 2 = 40 m.
  const double screedWidth = keys.PaverScreedWidth.GetValue();
  // Without a screed width the section has no length to fill.
  if (azimuth != kNoValue && screedWidth != kNoValue)
    m_pEngine->BuildCrossSection(*section, section->m_Centre, m_aHandles[eCrossSection].get(),
                                 kSectionScreedWidths * screedWidth / 2);
  // Comes last because the section is cut around the reference point; the shift then moves its
  // centre to the selected mast, for instance from x = 105 back to 100.
  section->ShiftSection(shift, true);
  Publish(std::shared_ptr<const CCrossSectionDesignEntities>(section));
}

}  // namespace kavren
