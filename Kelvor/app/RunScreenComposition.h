#pragma once
// The run screen's composition: seven screens kept by the display manager, each with one
// information window (0 to 6) and, on screens 0 to 4, one or two graphical views. Which screens
// are enabled follows the operator options and what the machine has; at least one screen is
// always enabled. Beside it, for every information-line item (codes 0 to 70), whether a line of
// it can be shown on this machine and whether the operator may choose it.
//
// The information windows, the display line set and the views belong to the run-screen
// subsystem, which registers a factory for them (SetInformationWindowFactory); the display
// manager comes with the main window. Without them the composition builds nothing and the
// screen queries still answer. UI thread only.

#include <array>
#include <functional>
#include <memory>

#include "Kelvor/runscreen/RunScreenDisplay.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/ui/DisplayWindow.h"

constexpr int kRunScreenCount = 7;
constexpr int kHighestInformationLineItem = 70;

// The display line set, the seven information windows and the view modules.
class CInformationWindowSet {
 public:
  using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;

  virtual ~CInformationWindowSet() = default;
  virtual void CreateDisplayLineSet() = 0;
  virtual void CreateInformationWindow(int window) = 0;
  virtual void DeleteInformationWindow(int window) = 0;
  virtual void DeleteDisplayLineSet() = 0;
  // The window reloads its stored lines, leaving out the items that are not available.
  virtual void ReloadLines(int window) = 0;
  virtual int GetLineCount(int window) const = 0;
  // The window the display manager places on a screen; none while it is not created.
  virtual CDisplayWindow* GetInformationWindow(int /*window*/) const { return nullptr; }
  // False when the view's module was not created.
  virtual bool HasView(ERunScreenView view) const = 0;
  // The view's window the display manager places on a screen; none while it is not created.
  virtual CDisplayWindow* GetView(ERunScreenView /*view*/) const { return nullptr; }
  virtual void RefreshDisplayLines() = 0;
  virtual void PassConfigurationChangeToDisplayLines(const std::shared_ptr<const CConfigurationChangeMessage>& message) = 0;
  virtual void PassConfigurationChange(int window, unsigned int change) = 0;
};

using CInformationWindowFactory = std::function<std::unique_ptr<CInformationWindowSet>()>;
// The run-screen subsystem's factory; none (the default) leaves the windows out.
void SetInformationWindowFactory(CInformationWindowFactory factory);
bool HasInformationWindowFactory();

// What the screens are decided by. m_bOption120 is the option as the options list reports it:
// on in manager mode whatever its stored choice.
struct SRunScreenFacts {
  bool m_bOption120 = false;
  bool m_bOption121 = false;
  bool m_bOption122 = false;
  bool m_bOption123 = false;
  bool m_bOption124 = false;
  bool m_bOption125 = false;
  bool m_bOption190 = false;
  bool m_bOption192 = false;
  bool m_bIs3DSystem = false;
  bool m_bIsExcavatorFamily2 = false;
  bool m_bIs3DSystemType = false;  // the stored system type is a 3D one
  int m_nNavigationModel = 0;      // Common\Navigation Model
};
// From the operator options, the machine object and the settings, as they are now.
SRunScreenFacts ReadRunScreenFacts(bool managerMode);

bool AreSectionViewsAvailable(const SRunScreenFacts& facts);
bool IsPlanViewScreenEnabled(const SRunScreenFacts& facts);
bool IsSplitScreenEnabled(const SRunScreenFacts& facts);
bool IsCrossSectionScreenEnabled(const SRunScreenFacts& facts);
bool IsProfileScreenEnabled(const SRunScreenFacts& facts);
// The enabled flag of each screen, with the fallback (screen 0 on a 3D machine, else screen 1)
// when none would be. The line counts are those of information windows 5 and 6.
std::array<bool, kRunScreenCount> ComputeEnabledScreens(const SRunScreenFacts& facts, int leftLineCount,
                                                        int rightLineCount);

// What the information-line items are decided by.
struct SInformationLineFacts {
  bool m_bIs3DSystem = false;
  bool m_bIs3DSystem2 = false;
  bool m_bIs3DSystem3 = false;
  bool m_bIs3DLite = false;
  bool m_bIs3DCabMounted = false;
  bool m_bIsGNSSSystem2 = false;
  bool m_bIsMast2DOrLaserAugmented = false;
  bool m_bUsingMainFallSensor = false;
  bool m_bUsingBladePitchSensor = false;
  bool m_bCrossSlopeKnown = false;
  bool m_bHasCrossSlopeSensing = false;
  bool m_bGuidanceHasLeftSensor = false;
  bool m_bGuidanceHasRightSensor = false;
  bool m_bBladeAngleVariable = false;
  bool m_bBladeRotationKnown = false;
  bool m_bQJ655MastFittedLeft = false;
  bool m_bQJ655MastFittedRight = false;
  bool m_bIsExcavatorFamily2 = false;
  bool m_bExcavatorFixedBody = false;
  bool m_bHasExtendableStick = false;
  bool m_bExcavatorRotationGuidanceOn = false;
  bool m_bIsCompactorFamily = false;
  bool m_bCompactionVariant1 = false;
  bool m_bIsDozerOrGrader = false;
  bool m_bIsDozerFamily = false;
  bool m_bIsGrader = false;
  bool m_bIsMillerPlaner = false;
  bool m_bIsTowedScraperSingleGNSS = false;
  bool m_bIsKWOBLTTT = false;
  bool m_bControlsConfigured = false;  // the controls state of kind 0 is not 0
  bool m_bDeveloperMenuEnabled = false;
};
// From the machine object, its queries, the guidance settings and the controls, as they are now.
SInformationLineFacts ReadInformationLineFacts();

// Codes above 70 are available and selectable; negative codes are neither.
bool IsInformationLineAvailable(int item, const SInformationLineFacts& facts);
bool IsInformationLineSelectable(int item, const SInformationLineFacts& facts);

// The composition the application object owns.
class CRunScreenComposition {
 public:
  using CScreenFactsSource = std::function<SRunScreenFacts()>;

  // The facts source is asked at every decision; the application's reads the current state.
  explicit CRunScreenComposition(CScreenFactsSource facts);
  ~CRunScreenComposition();
  CRunScreenComposition(const CRunScreenComposition&) = delete;
  CRunScreenComposition& operator=(const CRunScreenComposition&) = delete;

  // Builds the windows through the registered factory and puts them and the views on the
  // display manager's screens (none: only the windows), enables the screens and selects screen
  // 0. Any earlier windows are deleted first. False when no factory is registered.
  bool Create(CRunScreenDisplay* display);
  // Re-decides which screens are enabled; nothing happens without a display manager.
  void Update(CRunScreenDisplay* display);
  // Deletes the information windows (5, 6, 0, 1, 2, 4), the display line set and window 3, in
  // that order, and then the set that held them.
  void DeleteWindows();

  bool HasWindows() const { return m_pWindows != nullptr; }
  CInformationWindowSet* GetWindows() const { return m_pWindows.get(); }

  bool IsPlanViewScreenEnabled() const { return ::IsPlanViewScreenEnabled(m_facts()); }
  bool IsCrossSectionScreenEnabled() const { return ::IsCrossSectionScreenEnabled(m_facts()); }
  bool IsProfileScreenEnabled() const { return ::IsProfileScreenEnabled(m_facts()); }
  bool IsSplitScreenEnabled() const { return ::IsSplitScreenEnabled(m_facts()); }
  bool AreSectionViewsAvailable() const { return ::AreSectionViewsAvailable(m_facts()); }
  // Options 120 and 124 (125) on and information window 5 (6) holds at least one line.
  bool HasLeftInformationLines() const;
  bool HasRightInformationLines() const;

 private:
  CScreenFactsSource m_facts;
  std::unique_ptr<CInformationWindowSet> m_pWindows;
};

// The information-line answers for the machine as it is now.
bool IsInformationLineAvailable(int item);
bool IsInformationLineSelectable(int item);
