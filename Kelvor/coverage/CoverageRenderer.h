#pragma once
// The coverage renderer (module "CoverageRenderer"): turns the cells of the open coverage grid
// into pixels for the plan view's coverage layers. Each layer hands it a rendering context (its
// surface, size and transforms); the renderer keeps one job per layer, paints the cells in the
// current layer's visible area into an off-screen bitmap of its own, nearest blocks first, and
// copies what it painted into the layer's surface under the context's lock, widening the
// context's dirty rectangle. Cells the processor writes while a layer is shown are replayed one
// by one instead of repainting the view.
//
// Painting runs below normal priority and yields between cells to any queued message, to a plan
// view that wants to draw and to a closing grid; a yielded pass resumes where it stopped. Locks:
// the file manager's grid lock, then the context's lock, then the update iterator's lock.

#include <atomic>
#include <memory>
#include <vector>

#include "Kelvor/coverage/LiveCoverageRenderer.h"
#include "Kelvor/coverage/RenderingIterators.h"
#include "Kelvor/views/CoverageColourScales.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DeviceHandlerPayloads.h"
#include "SharedLib/bus/payloads/GraphicalScreenPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "SharedLib/numeric/WorldRect.h"
#include "SharedLib/threads/ThreadedModule.h"

class CDibSection;
class CRenderingContext;

// What a cell of the effective map is painted with.
struct SCellPaint {
  COLORREF m_colour = RGB(255, 255, 255);
  bool m_bDithered = false;
  bool operator==(const SCellPaint&) const = default;
};

// The settings the colour rules follow.
struct SCoveragePaintSettings {
  double m_dVerticalOffset = 0;  // metres, added to every cut/fill value
  double m_dOnGrade = 1e308;     // metres
  WORD m_nDecoupling = 170;      // RMV (or jump) values above it are drawn black
  bool m_bProofing = false;
  int32_t m_nProofingStart = 0;
};

// The map drawn for a map type on a layer: for compaction maps layer 1 draws pass counts and
// layer 2 of map 7 its cut/fill values; other maps ignore the layer.
int EffectiveCoverageMap(int mapType, int layer);
SCellPaint PassCountPaint(int passes, const CCoverageColorScale& scale);
SCellPaint RipperPaint(int value);
SCellPaint TerrainPaint(int32_t elevationCm);
SCellPaint RadioPaint(int value);
SCellPaint CutFillPaint(int32_t valueCm, const SCoveragePaintSettings& settings);
SCellPaint CompactionPaint(const SDecodedKZQ& cell, const SCoveragePaintSettings& settings,
                           const CKZQColorScale& scale);

class CCoverageRenderer : public CThreadedModule {
 public:
  static constexpr LONG kNormalPriority = 251;
  static constexpr LONG kPaintPriority = 252;
  static constexpr DWORD kIdleWaitMs = 100;
  static constexpr DWORD kPositionFreshMs = 1000;

  struct CRenderingJob {
    CRenderingJob();
    ~CRenderingJob();
    std::shared_ptr<const CRenderingContext> m_pContext;
    CRenderingIterator m_full;
    CRenderingUpdateIterator m_update;
    bool m_bRestart = true;
    std::unique_ptr<CDibSection> m_pBitmap;
    CWorldRect m_pending;  // what still needs a full pass, metres
  };

  explicit CCoverageRenderer(HANDLE startEvent);
  ~CCoverageRenderer() override;

  std::string GetThreadName() const override { return "CoverageRenderer"; }
  DWORD GetThreadNumber() const override { return 5; }
  void OnSubscribe() override;
  void OnUnsubscribe() override;
  void ThreadBody() override;
  void QueueMessage(std::shared_ptr<const CMessageBase> message) override;

  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRenderingContext> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessMessage(
      std::shared_ptr<const CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;

  // Whether the current job has full or update work.
  bool HasPendingWork() const;
  // One painting turn of the thread loop (nothing without work, a grid or a current job).
  void PaintTurn();
  void ReadSettings();
  void ReloadScales();

  const std::vector<std::shared_ptr<CRenderingJob>>& GetJobs() const { return m_jobs; }
  int GetCurrentJobIndex() const { return m_nCurrent; }
  int GetMapType() const { return m_nMapType; }
  const SCoveragePaintSettings& GetPaintSettings() const { return m_paint; }

 private:
  CRenderingJob* CurrentJob() const;
  void SetCurrentJob(int index);
  bool StartFullPass(CRenderingJob& job, CGridModel* grid);
  void RenderCells(CRenderingJob& job, CRenderingIterator& it, bool fullMode);
  bool ShouldYield(const CRenderingJob& job, const CRenderingIterator& it) const;
  void FillCell(CRenderingJob& job, const RECT& cell, const SCellPaint& paint);
  void Flush(CRenderingJob& job);
  void ReloadAll();

  std::vector<std::shared_ptr<CRenderingJob>> m_jobs;
  int m_nCurrent = -1;
  CKZQColorScale m_kzqScale;
  CCoverageColorScale m_passScale;
  int m_nMapType = 0;
  double m_dBlockThreshold = 0.3;
  SCoveragePaintSettings m_paint;
  BYTE m_nRequiredPasses = 0;
  std::atomic<bool> m_bInterrupted{false};
};
