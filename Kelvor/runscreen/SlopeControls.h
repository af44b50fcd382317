#pragma once
// Slope entry and display for the calibration, sensor, guidance and preference dialogs. A slope
// is a ratio (rise over run, the tangent of the slope angle; positive rises), typed and shown in
// the operator's slope units: 0 and 5 rise:run, 1, 2 and 4 percent, 3 and 6 degrees. Limits and
// stored values are angles in radians; 1e308 is no value.
//
// - CSlopeControlsManager: the formatter, the companion control beside the value (the unit
//   symbol, or a slope-direction glyph when the companion draws glyphs), the magnitude below which
//   a slope counts as level, and binding to the dialog's controls.
// - CSlope_Edit: the keypad edit. While it has the focus it labels up to five soft keys of its
//   dialog ("Here", sign, "+0.1%", "-0.1%", "Level"), whose actions the dialog calls.
// - CSlope_Static: a static that shows a slope.
//
// UI thread only.

#include <memory>
#include <string>

#include "SharedLib/format/SlopeFormatter.h"
#include "SharedLib/ui/Edit.h"
#include "host/mfc/Ctrls.h"

class CQM_SoftkeyButton;

// GetSlope's answers.
enum ESlopeStatus : int {
  eSlopeValid = 0,
  eSlopeEmpty = 1,
  eSlopeNotANumber = 2,
  eSlopeOutOfLimits = 3,
};

// A ratio text "rise:run": 0 for a text that starts with the level text, 1e308 without a ":", a
// part that is no number or a run of 0.
double ParseSlopeRatio(const std::string& text);

class CSlopeControlsManager {
 public:
  static constexpr double kNoValue = 1e308;

  CSlopeControlsManager(int slopeUnits, UINT controlId, UINT companionId, bool companionIsIcon);
  virtual ~CSlopeControlsManager();
  CSlopeControlsManager(const CSlopeControlsManager&) = delete;
  CSlopeControlsManager& operator=(const CSlopeControlsManager&) = delete;

  // The slope (1e308 unless valid) and its status.
  virtual ESlopeStatus GetSlope(double* slope) = 0;
  virtual void ShowLevel() = 0;

  ESlopeStatus GetSlopeAngle(double* angle);
  // Binds the value control and the companion to their dialog controls.
  void DoDataExchange(CDataExchange* exchange);
  // The formatted magnitude.
  std::string FormatSlope(double slope) const;
  std::string FormatSlopeAngle(double angle) const;
  void ShowControls(bool show);
  // The companion's text: the unit symbol, or the glyph of a valid slope.
  void UpdateCompanion();

  // 0 slope glyph, 1 pitch, 2 forward slope, 3 grade direction, 4 cross direction.
  void SetGlyphMode(int mode) { m_nGlyphMode = mode; }
  void SetReversed(bool reversed) { m_bReversed = reversed; }
  double GetMinimumMagnitude() const { return m_dMinimumMagnitude; }
  CStatic& GetCompanion() { return *m_pCompanion; }

 protected:
  virtual CWnd& GetValueWindow() = 0;
  // Whether the slope's magnitude counts as level.
  bool IsLevel(double slope) const;
  bool IsRatioUnits() const { return m_nUnits == 0 || m_nUnits == 5; }

  std::unique_ptr<CStatic> m_pCompanion;
  Formatters::Slope m_slope;
  double m_dMinimumMagnitude = kNoValue;
  bool m_bReversed = false;
  UINT m_nControlId;
  UINT m_nCompanionId;
  std::string m_strUnitSymbol;
  bool m_bCompanionIsIcon;
  int m_nGlyphMode = 0;
  int m_nUnits;
};

class CSlope_Edit : public CSlopeControlsManager, public CQM_Edit {
 public:
  // Soft-key pictures of the sign key.
  static constexpr UINT kReversedSignBitmap = 5800;
  static constexpr UINT kLargeSignBitmap = 5801;
  static constexpr UINT kSignBitmap = 20411;

  CSlope_Edit(int slopeUnits, UINT editId, UINT companionId, bool companionIsIcon, bool unsignedEntry);

  ESlopeStatus GetSlope(double* slope) override;
  void ShowLevel() override;
  using CSlopeControlsManager::DoDataExchange;

  void SetSlopeLimits(double minimumSlope, double maximumSlope);
  double GetMinSlope() const;
  double GetMaxSlope() const;
  void SetSlope(double slope, bool keepUnmodified = false);
  void SetSlopeAngle(double angle, bool keepUnmodified = false);

  // Keys that are not replaced by one are cleared first.
  void SetSoftkeys(CQM_SoftkeyButton* here, CQM_SoftkeyButton* sign, CQM_SoftkeyButton* plus, CQM_SoftkeyButton* minus,
                   CQM_SoftkeyButton* level);
  void SetCompanionControls(CQM_SoftkeyButton* sign, CQM_SoftkeyButton* level);
  void SetClearSignKeyAtLevel(bool clear) { m_bClearSignKeyAtLevel = clear; }
  void SetHereAvailable(bool available) { m_bHereAvailable = available; }
  // Labels the soft keys as the focus does.
  void RefreshSoftkeys();

  // The soft-key actions: each acts only while the edit has the focus, and answers whether it
  // did. Without a valid slope the sign and step keys change nothing.
  bool TakeHere(double angle);
  bool ToggleSign();
  bool StepUp();
  bool StepDown();
  bool SetLevel();

  bool IsLevelShown() const { return m_bLevelShown; }

  void OnSetFocus(CWnd* pOldWnd) override;
  void OnKillFocus(CWnd* pNewWnd) override;
  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;

 protected:
  CWnd& GetValueWindow() override { return *this; }

 private:
  std::string GetText() const;
  static void ClearKey(CQM_SoftkeyButton* key, bool withPicture);
  void ClearSignKeyAtLevel();

  bool m_bLevelShown = false;
  bool m_bPositiveSign = true;
  std::string m_strLevel;
  bool m_bHereAvailable = false;
  bool m_bClearSignKeyAtLevel = true;
  double m_dMaxAngle;
  double m_dMinAngle;
  bool m_bUnsigned;
  CQM_SoftkeyButton* m_pHere = nullptr;
  CQM_SoftkeyButton* m_pSign = nullptr;
  CQM_SoftkeyButton* m_pPlus = nullptr;
  CQM_SoftkeyButton* m_pMinus = nullptr;
  CQM_SoftkeyButton* m_pLevel = nullptr;
};

class CSlope_Static : public CSlopeControlsManager, public CStatic {
 public:
  CSlope_Static(int slopeUnits, UINT staticId, UINT companionId, bool companionIsIcon);

  // Before any angle is set the static reads as empty.
  ESlopeStatus GetSlope(double* slope) override;
  void ShowLevel() override {}
  using CSlopeControlsManager::DoDataExchange;
  void SetSlopeAngle(double angle);
  double GetAngle() const { return m_dAngle; }

 protected:
  CWnd& GetValueWindow() override { return *this; }

 private:
  double m_dAngle = kNoValue;
};
