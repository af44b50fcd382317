#pragma once
// The small machine picture of the direction-selection dialog: the current machine's plan-view
// symbol drawn for a made-up position (the blade along x from the origin, the machine facing
// north), with an arrow above it for forward or below it for reverse. The symbol comes from the
// machine-symbol factory that the views register (MachineSymbolArtist.h); without one, or without
// a canvas, Initialise answers false and the page draws only its card. UI thread only.

#include <memory>
#include <string>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/FloatingPageBase.h"
#include "host/mfc/DC.h"

class CCanvasUnion;
class CMachinePosition;
class CMachineSymbolArtist;

class CMachineIconStatic : public CFloatingPageBase {
 public:
  static constexpr UINT kReverseArrowBitmap = 3422;
  static constexpr UINT kForwardArrowBitmap = 3423;
  static constexpr int kArrowSize = 22;
  // The blade width the symbol is drawn for when the machine has none (metres).
  static constexpr double kDefaultBladeWidth = 3.133;

  explicit CMachineIconStatic(bool forward);
  ~CMachineIconStatic() override;
  CMachineIconStatic(const CMachineIconStatic&) = delete;
  CMachineIconStatic& operator=(const CMachineIconStatic&) = delete;

  // Builds the canvas, the symbol and the position over the created window and draws a first
  // frame; false when the canvas or the symbol cannot be made.
  bool Initialise();

  void DrawContent(CDC* dc) override;
  // "CMachineIconStatic", "<machine type>,F" or ",B".
  void Describe(std::string* className, std::string* content) override;

  const std::shared_ptr<const CMachinePosition>& GetPosition() const { return m_pPosition; }
  const CPoint& GetArrowPosition() const { return m_ptArrow; }

 protected:
  void OnDestroy() override;

 private:
  void Release();

  CPoint m_ptArrow;
  CQM_Bitmap m_arrow;
  bool m_bForward;
  bool m_bArtistMade = false;
  CDC m_drawingContext;
  std::unique_ptr<CCanvasUnion> m_pCanvas;
  std::unique_ptr<CMachineSymbolArtist> m_pArtist;
  std::shared_ptr<const CMachinePosition> m_pPosition;
};
