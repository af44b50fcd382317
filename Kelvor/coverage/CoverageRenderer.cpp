/*
 * Paints the cells of a coverage grid, such as pass counts, cut and fill or compaction values,
 * into one off-screen bitmap per layer and copies the changed part to that layer's target surface.
 * A context message picks the current layer and marks the layers for repainting, while settings
 * messages change how cells are coloured. Each paint turn starts or resumes a full pass over the
 * pending area, then paints the collected updates, holding the grid lock and then the context
 * lock. Queuing a message sets a flag that stops a full pass at the next cell; a later turn
 * resumes it.
 */
#include "Kelvor/coverage/CoverageRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Kelvor/coverage/CoverageFileManager.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/RenderingContext.h"
#include "SharedLib/bitmap/DibSection.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/Process.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/threads/LatestMessage.h"
#include "host/gdi/DeviceContext.h"
#include "settings/schema/CommonSections.h"

namespace {

namespace C = regid::Coverage;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CDeviceChange = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;

constexpr COLORREF kLightGrey = RGB(192, 192, 192);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
// The lowest 32-bit value marks an elevation or cut/fill cell without data. Cut/fill also treats
// the highest value that way.
constexpr int32_t kNoValueCm = static_cast<int32_t>(0x80000000u);
constexpr int32_t kNoCutFillHighCm = 0x7FFFFFFF;
// Stands both for an on-grade threshold not yet known and for an invalid focus coordinate, and is
// tested by exact equality.
constexpr double kNoThreshold = 1e308;
constexpr int kUIGridClosed = 80;
constexpr int kUIThresholdsChanged = 82;

bool IsEmpty(const RECT& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }

// The part of the world the context's canvas shows.
CWorldRect VisibleWorld(const CRenderingContext& context) {
  return context.GetIntegerSpace().IntegerRectToWorld(context.GetViewport().GetVisibleRect());
}

}  // namespace

// Only map types 6 and 7 hold several layers. With type 7, layer 1 shows pass counts (1), layer 2
// shows cut/fill (5) and other layers show 7 itself; with type 6, layer 2 stays 6.
int EffectiveCoverageMap(int mapType, int layer) {
  if (mapType != 6 && mapType != 7) return mapType;
  if (layer == 1) return 1;
  if (layer == 2 && mapType == 7) return 5;
  return mapType;
}

SCellPaint PassCountPaint(int passes, const CCoverageColorScale& scale) {
  if (passes == 0) return {};
  return {scale.GetColour(passes), false};
}

SCellPaint RipperPaint(int value) { return value != 0 ? SCellPaint{kLightGrey, true} : SCellPaint{}; }

SCellPaint TerrainPaint(int32_t elevationCm) {
  return elevationCm == kNoValueCm ? SCellPaint{} : SCellPaint{kLightGrey, false};
}

SCellPaint RadioPaint(int value) {
  // 255 means no value and must be tested first, or the last line would paint it red.
  if (value == 255) return {};
  if (value <= 2) return {kBlue, false};
  if (value == 3) return {RGB(0, 128, 0), false};
  if (value == 4) return {RGB(128, 128, 0), false};
  if (value == 5) return {RGB(255, 255, 0), false};
  return {kRed, false};
}

// Colours by distance from grade in multiples of the on-grade threshold t, testing the widest band
// first. With t = 0.05 and no offset, a value of 12 gives v = 0.12, which is at least 2t but below
// 4t, so it is solid blue; 7 gives 0.07 and dithered blue. Negative values mirror this in red.
SCellPaint CutFillPaint(int32_t valueCm, const SCoveragePaintSettings& settings) {
  if (valueCm == kNoValueCm || valueCm == kNoCutFillHighCm) return {};
  const double v = valueCm / 100.0 + settings.m_dVerticalOffset, t = settings.m_dOnGrade;
  if (std::fabs(v) < t) return {RGB(0, 255, 0), false};
  if (v >= 4 * t) return {RGB(0, 0, 128), false};
  if (v >= 2 * t) return {kBlue, false};
  if (v >= t) return {kBlue, true};
  if (-v >= 4 * t) return {RGB(128, 0, 0), false};
  if (-v >= 2 * t) return {kRed, false};
  return {kRed, true};
}

SCellPaint CompactionPaint(const SDecodedKZQ& cell, const SCoveragePaintSettings& settings,
                           const CKZQColorScale& scale) {
  WORD kzq = cell.m_nKZQ, rmv = cell.m_nRMV;
  // A proofing run counts only what was measured from its start on.
  if (settings.m_bProofing && kzq != 0 && cell.m_nTime < settings.m_nProofingStart) kzq = rmv = 0;
  // Tested before the empty check, so a cell above the decoupling threshold is black even when its
  // KZQ value is 0.
  if (rmv > settings.m_nDecoupling) return {RGB(0, 0, 0), false};
  if (kzq == 0) return {};
  return {scale.GetColor(kzq), false};
}

// ---- jobs

CCoverageRenderer::CRenderingJob::CRenderingJob() = default;
CCoverageRenderer::CRenderingJob::~CRenderingJob() = default;

// ---- the renderer

CCoverageRenderer::CCoverageRenderer(HANDLE startEvent) : CThreadedModule(startEvent) {
  m_nMapType = ReadByte(ESection::eCoverage, C::TerrainRecordingMode);
  m_dBlockThreshold = ReadDouble(ESection::eCoverage, C::SwitchToBlockRenderingThreshold);
  // The register for the decoupling threshold depends on the machine variant. ReloadAll does not
  // read it or the block threshold again.
  m_paint.m_nDecoupling =
      ReadUShort(ESection::eCoverage, IsCompactionVariant2() ? C::JumpDecouplingThreshold : C::RMVDecouplingThreshold);
  ReadSettings();
  SetLiveCoverageRenderer(this);
}

CCoverageRenderer::~CCoverageRenderer() {
  ClearLiveCoverageRenderer(this);
  // The thread uses m_jobs, so it has to end before the jobs are cleared.
  EndThreadBeforeDestruction();
  m_jobs.clear();
}

void CCoverageRenderer::OnSubscribe() {
  SubscribeToMessage<CRenderingContext>(this);
  SubscribeToMessage<CConfigurationChange>(this);
  SubscribeToMessage<CDeviceChange>(this);
  SubscribeToMessage<CUIEvent>(this);
}

void CCoverageRenderer::OnUnsubscribe() {
  UnsubscribeFromMessage<CUIEvent>(this);
  UnsubscribeFromMessage<CDeviceChange>(this);
  UnsubscribeFromMessage<CConfigurationChange>(this);
  UnsubscribeFromMessage<CRenderingContext>(this);
}

void CCoverageRenderer::QueueMessage(std::shared_ptr<const CMessageBase> message) {
  // A message stops the painting between two cells and gets normal priority to be handled.
  m_bInterrupted = true;
  if (HANDLE thread = GetThreadHandle()) SetThreadPriorityLevel(thread, kNormalPriority);
  // Queued only after the flag is set. In the other order the handler could clear the flag first,
  // and the late set would then make full passes yield at their first cell until another message
  // came.
  CThreadedModule::QueueMessage(std::move(message));
}

void CCoverageRenderer::ReloadScales() {
  m_kzqScale.Reload();
  m_passScale.Reload();
  m_paint.m_dVerticalOffset = GetVerticalOffsetForMapping();
}

void CCoverageRenderer::ReloadAll() {
  m_kzqScale.Reload();
  m_passScale.Reload();
  m_nMapType = ReadByte(ESection::eCoverage, C::TerrainRecordingMode);
  ReadSettings();
}

void CCoverageRenderer::ReadSettings() {
  const BYTE passes = ReadByte(ESection::eCoverage, C::CoverageRequiredPasses);
  const double onGrade = GetVerticalOnGradeThreshold();
  // A stored threshold of 1e308 means none was known yet, so replacing it does not count as a
  // change by itself. The new values are stored before the event goes out.
  const bool changed =
      passes != m_nRequiredPasses || (m_paint.m_dOnGrade != kNoThreshold && onGrade != m_paint.m_dOnGrade);
  m_nRequiredPasses = passes;
  m_paint.m_dOnGrade = onGrade;
  if (changed) PublishSimpleUIEvent(kUIThresholdsChanged, 0);
  m_paint.m_bProofing = ReadBool(ESection::eCoverage, C::CoverageProofingStatus);
  CKelvorRegKey* key = GetSectionKey(ESection::eCoverage);
  // Only the low 32 bits of the stored start time are kept, to compare with the cell times.
  // Without a section key the start is 0.
  m_paint.m_nProofingStart = key ? static_cast<int32_t>(key->GetUInt64(C::CoverageProofingStartTime) & 0xFFFFFFFFu) : 0;
}

void CCoverageRenderer::ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) {
  switch (static_cast<int>(payload->GetEvent())) {
    case 1:
    case 22:
    case 24: ReloadAll(); break;
    case 13:
    case 17: ReadSettings(); break;
    case 18: m_paint.m_dVerticalOffset = GetVerticalOffsetForMapping(); break;
    default: break;
  }
  // Cleared for events that change nothing too, since QueueMessage set the flag for them as well;
  // left set, it would keep the full pass from painting.
  m_bInterrupted = false;
}

void CCoverageRenderer::ProcessMessage(std::shared_ptr<const CDeviceChange> payload) {
  if (static_cast<int>(payload->GetEvent()) == 1) ReloadAll();
  m_bInterrupted = false;
}

void CCoverageRenderer::ProcessMessage(std::shared_ptr<const CUIEvent> payload) {
  if (static_cast<int>(payload->GetEvent()) == kUIGridClosed) {
    // The grid's blocks are going: no pass may touch them.
    for (auto& job : m_jobs) job->m_full.Abandon();
  }
  m_bInterrupted = false;
}

CCoverageRenderer::CRenderingJob* CCoverageRenderer::CurrentJob() const {
  // An index of -1, or one past the end, means that no layer is current and gives null.
  return m_nCurrent >= 0 && m_nCurrent < static_cast<int>(m_jobs.size()) ? m_jobs[m_nCurrent].get() : nullptr;
}

void CCoverageRenderer::SetCurrentJob(int index) {
  if (index != m_nCurrent)
    if (CRenderingJob* previous = CurrentJob()) previous->m_update.StopTracking();
  if (index >= 0 && index < static_cast<int>(m_jobs.size())) {
    CRenderingJob& job = *m_jobs[index];
    SGridPoint min{}, max{};
    // Blocks changed while the layer was not shown are painted afresh.
    if (job.m_update.TakeChangedBlockExtent(&min, &max)) {
      // Block extents come in hundredths of a world unit, so 12345 becomes 123.45. The restart
      // flag makes the next turn begin a new pass even if one is half done.
      ExtendExtentByPoint(&job.m_pending, min.x / 100.0, min.y / 100.0);
      ExtendExtentByPoint(&job.m_pending, max.x / 100.0, max.y / 100.0);
      job.m_bRestart = true;
    }
  }
  m_nCurrent = index;
}

void CCoverageRenderer::ProcessMessage(std::shared_ptr<const CRenderingContext> payload) {
  m_bInterrupted = false;
  // Erasing a job shifts the indexes of those behind it, so the old index is dropped first. After
  // an end-of-job message no layer is current, and nothing is painted until another context
  // arrives.
  m_nCurrent = -1;
  auto found = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const std::shared_ptr<CRenderingJob>& job) {
    return job->m_pContext->GetJobIdentifier() == payload->GetJobIdentifier();
  });
  HDC compatible = payload->GetTarget() ? payload->GetTarget()->GetDC().GetSafeHdc() : nullptr;
  const int width = static_cast<int>(payload->GetWidth()), height = static_cast<int>(payload->GetHeight());
  if (found != m_jobs.end()) {
    if (payload->IsEndOfJob()) {
      m_jobs.erase(found);
      return;
    }
    CRenderingJob& job = **found;
    job.m_pContext = payload;
    SetCurrentJob(static_cast<int>(found - m_jobs.begin()));
    // The bitmap is kept while the size stays the same. If a new one cannot be created, the layer
    // is dropped instead of being left without a bitmap.
    if (!job.m_pBitmap || job.m_pBitmap->GetWidth() != width || job.m_pBitmap->GetHeight() != height) {
      job.m_pBitmap.reset(CDibSection::Create(compatible, width, height));
      if (!job.m_pBitmap) {
        m_jobs.erase(found);
        m_nCurrent = -1;
        return;
      }
    }
  } else {
    if (payload->IsEndOfJob()) return;
    std::unique_ptr<CDibSection> bitmap(CDibSection::Create(compatible, width, height));
    if (!bitmap) return;
    auto job = std::make_shared<CRenderingJob>();
    job->m_pContext = payload;
    job->m_pBitmap = std::move(bitmap);
    m_jobs.push_back(std::move(job));
    SetCurrentJob(static_cast<int>(m_jobs.size()) - 1);
  }
  // Every layer is repainted from white; the current one at once.
  for (auto& job : m_jobs) {
    // Each layer uses its own last context here, not the one just received. Collected updates are
    // discarded because the full repaint covers the visible area anyway.
    job->m_pending = VisibleWorld(*job->m_pContext);
    job->m_pBitmap->Clear();
    job->m_bRestart = true;
    job->m_update.ResetAndEmpty();
  }
}

bool CCoverageRenderer::HasPendingWork() const {
  CRenderingJob* job = CurrentJob();
  if (!job) return false;
  // Updates count as work before the grid is looked at; PaintTurn checks for the grid itself. A
  // started pass whose current block is null has finished.
  if (job->m_update.HasUpdates()) return true;
  CCoverageFileManager* files = CCoverageFileManager::GetInstance();
  if (!files || !files->GetGrid()) return false;
  return !job->m_pending.m_bEmpty || (job->m_full.IsStarted() && job->m_full.GetCurrentBlock() != nullptr);
}

// Turns the pending area into a new full pass and returns whether the iterator could begin it. The
// pending area is emptied first, so whatever is added later belongs to the next pass.
bool CCoverageRenderer::StartFullPass(CRenderingJob& job, CGridModel* grid) {
  const CRenderingContext& context = *job.m_pContext;
  const CViewportTransform& screen = context.GetViewport();
  // Zoomed out beyond the threshold, the pass works by blocks instead of cells. For example, 5000
  // units per pixel give 0.5, which is block mode for a threshold of 0.3.
  const bool blockMode = screen.GetUnitsPerPixel() * 0.0001 > m_dBlockThreshold;
  // World coordinates become hundredths, and the cast cuts towards zero: 12.345 becomes 1234 and
  // -12.345 becomes -1234.
  const SGridPoint min{static_cast<int32_t>(job.m_pending.m_dMinX * 100),
                       static_cast<int32_t>(job.m_pending.m_dMinY * 100)};
  const SGridPoint max{static_cast<int32_t>(job.m_pending.m_dMaxX * 100),
                       static_cast<int32_t>(job.m_pending.m_dMaxY * 100)};
  job.m_pending.MakeEmpty();
  job.m_bRestart = false;
  double cx = 0, cy = 0;
  bool haveCentre = false;
  if (context.IsCentreValid()) {
    cx = context.GetCentreEasting();
    cy = context.GetCentreNorthing();
    haveCentre = true;
  } else if (auto position = KeepLatestMessage::GetLatest<CMachinePosition>(kPositionFreshMs).Get()) {
    const C3DCoord& focus = position->GetFocusPoint(position->m_nBladeFocus);
    // The machine's focus point serves as centre only when the context has none and a recent
    // position exists. One invalid coordinate rules it out, even though z itself is not used.
    if (focus.x != kNoThreshold && focus.y != kNoThreshold && focus.z != kNoThreshold) {
      cx = focus.x;
      cy = focus.y;
      haveCentre = true;
    }
  }
  return job.m_full.Begin(min, max, grid, blockMode, cx, cy, haveCentre, screen, context.GetIntegerSpace());
}

// Checked before each cell of a full pass. A requested blit interrupts only a cell pass, so a
// block pass carries on through it. The last two tests also keep RenderCells from decoding without
// a current block.
bool CCoverageRenderer::ShouldYield(const CRenderingJob& job, const CRenderingIterator& it) const {
  CCoverageFileManager* files = CCoverageFileManager::GetInstance();
  return m_bInterrupted || IsStopRequested() || !files || files->IsClosing() ||
         (job.m_pContext->IsBlitRequested() && it.GetMode() == CRenderingIterator::eCellPass) || !it.IsStarted() ||
         it.GetCurrentBlock() == nullptr;
}

void CCoverageRenderer::FillCell(CRenderingJob& job, const RECT& cell, const SCellPaint& paint) {
  RECT clipped;
  // Cells at the edge may lie partly or wholly outside the bitmap; only the overlap is filled.
  if (!IntersectRect(&clipped, &cell, &job.m_pBitmap->GetFullRect())) return;
  job.m_pBitmap->FillRect(clipped, paint.m_colour, paint.m_bDithered);
}

// The iterator must already stand on a cell, because the loop paints before it advances. A full
// pass may return early and keeps its place in the iterator; an update pass runs to its end, as
// PaintTurn resets it straight afterwards.
void CCoverageRenderer::RenderCells(CRenderingJob& job, CRenderingIterator& it, bool fullMode) {
  const CRenderingContext& context = *job.m_pContext;
  const int map = EffectiveCoverageMap(m_nMapType, context.GetJobIdentifier());
  do {
    if (fullMode && ShouldYield(job, it)) return;
    RECT cell;
    it.GetCellRect(&cell);
    SCellPaint paint;
    switch (map) {
      case 1:
        // The decoder follows the configured map type, not the effective one: a pass count layer
        // of type 6 or 7 still reads that type's own cells.
        paint = PassCountPaint(m_nMapType == 6   ? DecodeKZQCell(it, m_paint.m_bProofing).m_nPasses
                               : m_nMapType == 7 ? DecodeKZQCutFillCell(it, m_paint.m_bProofing).m_nPasses
                                                 : DecodeCoverageCell(it),
                               m_passScale);
        break;
      case 2: paint = RipperPaint(DecodeCoverageCell(it)); break;
      case 3: paint = TerrainPaint(DecodeElevationCell(it)); break;
      case 4: paint = RadioPaint(DecodeCoverageCell(it)); break;
      case 5:
        paint = CutFillPaint(
            m_nMapType == 7 ? DecodeKZQCutFillCell(it, m_paint.m_bProofing).m_nMapped : DecodeElevationCell(it),
            m_paint);
        break;
      case 6: paint = CompactionPaint(DecodeKZQCell(it, m_paint.m_bProofing), m_paint, m_kzqScale); break;
      case 7: paint = CompactionPaint(DecodeKZQCutFillCell(it, m_paint.m_bProofing), m_paint, m_kzqScale); break;
      // In a do-while loop, continue goes to the condition, so the iterator still advances and an
      // unknown map type cannot loop forever.
      default: continue;
    }
    // Cells without data are filled too, with the default paint, so that an earlier colour does
    // not remain.
    FillCell(job, cell, paint);
  } while (it.Next(context.GetViewport(), context.GetIntegerSpace()));
}

void CCoverageRenderer::Flush(CRenderingJob& job) {
  const RECT dirty = job.m_pBitmap->GetDirtyRect();
  CRenderingSurface* target = job.m_pContext->GetTarget();
  if (!IsEmpty(dirty) && target) {
    BitBlt(target->GetDC().GetSafeHdc(), dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top,
           job.m_pBitmap->GetDC(), dirty.left, dirty.top, SRCCOPY);
    job.m_pContext->AddDirtyRect(dirty);
  }
  // Reset even when nothing was copied, so the next flush covers only what is painted from here
  // on.
  job.m_pBitmap->ResetDirtyRect();
}

void CCoverageRenderer::PaintTurn() {
  CRenderingJob* current = CurrentJob();
  CCoverageFileManager* files = CCoverageFileManager::GetInstance();
  if (!current || !files) return;
  // The job is held so that a context message handled meanwhile cannot free it under the paint.
  const std::shared_ptr<CRenderingJob> job = m_jobs[m_nCurrent];
  // Remembered once for the whole turn, so that starting the pass, painting updates and flushing
  // all follow the same answer.
  const bool hadUpdates = job->m_update.HasUpdates();
  if (!HasPendingWork()) return;
  // The thread keeps this priority after the turn, until QueueMessage sets it back to normal.
  if (HANDLE thread = GetThreadHandle()) SetThreadPriorityLevel(thread, kPaintPriority);
  std::unique_lock<std::recursive_mutex> gridLock(files->GetGridLock());
  CGridModel* grid = files->GetGrid();
  if (!grid) return;
  // A pass over a grid that has since been closed holds nothing it may touch.
  if (job->m_full.GetGrid() != nullptr && job->m_full.GetGrid() != grid) job->m_full.Abandon();
  const bool fullWork =
      !job->m_pending.m_bEmpty || (job->m_full.IsStarted() && job->m_full.GetCurrentBlock() != nullptr);
  // A new pass is needed when none was started, the last one has finished or a restart was asked
  // for. Otherwise the unfinished pass resumes at its current cell.
  if (fullWork && (!job->m_full.IsStarted() || job->m_full.GetCurrentBlock() == nullptr || job->m_bRestart)) {
    // If no pass can begin, the turn still goes on when there are updates to paint.
    if (!StartFullPass(*job, grid) && !hadUpdates) return;
  }
  const CRenderingContext& context = *job->m_pContext;
  // Taken after the grid lock. Code that needs both must keep this order, or two threads could
  // block each other.
  std::unique_lock<CCriticalSection> contextLock(context.GetLock());
  if (job->m_full.IsStarted() && job->m_full.GetCurrentBlock() != nullptr) RenderCells(*job, job->m_full, true);
  // Updates come after the full pass and use its mode, so they are drawn as blocks or cells to
  // match what is already in the bitmap.
  if (hadUpdates &&
      job->m_update.BeginUpdates(grid, job->m_full.GetMode(), context.GetViewport(), context.GetIntegerSpace())) {
    RenderCells(*job, job->m_update, false);
    job->m_update.Reset();
  }
  // A pass interrupted with no blit requested and no updates is not copied yet; its dirty area
  // stays in the bitmap for a later turn.
  if (!job->m_full.IsStarted() || job->m_full.GetCurrentBlock() == nullptr || context.IsBlitRequested() || hadUpdates)
    Flush(*job);
  gridLock.unlock();
}

void CCoverageRenderer::ThreadBody() {
  ReloadScales();
  while (!IsStopRequested()) {
    // With work pending the wait is 0, so messages are drained without delaying the painting.
    // Pending work is checked again after each round, because a message may have added or removed
    // some.
    bool pending = HasPendingWork();
    while (WaitAndProcessMessages(pending ? 0 : kIdleWaitMs) && !IsStopRequested()) pending = HasPendingWork();
    if (IsStopRequested()) break;
    if (!HasPendingWork()) continue;
    PaintTurn();
  }
  // The thread lets go of its layers, with their bitmaps and contexts, as it ends; the index goes
  // first so that it never points into an empty list.
  m_nCurrent = -1;
  m_jobs.clear();
}
