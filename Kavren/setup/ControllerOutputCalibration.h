#pragma once
// "Calibrate Controller Outputs" of the kerb-and-gutter machine: the operator picks a controller
// output (grade, steering, slope) and then sets its null point, adjusts its sensitivity or enters
// the offset of its control point. While the null point is set, the output is driven directly at
// the value under adjustment, so the operator sees the valve respond.
//
// Direct drive. A dialog that drives an output directly shares one CDirectValveDrive with the
// control-system interface (CDirectDrive below). The drive starts at the output's null point, is
// held to the output's MinDrive..MaxDrive, and is renewed every 200 ms from the dialog's own
// window timer: the interfaces end a drive that is not renewed for 500 ms, so a UI thread that
// stops (hung, or stopped in a debugger) stops the valve. It ends whatever way the dialog ends
// (OK, Esc, an exception, the program shutting down). A momentary drive key that sends neither a
// repeat nor a release for 500 ms, and is not held down any more, counts as released.
//
// UI thread only; the drive value is read by the interface on the I/O manager thread through the
// record's lock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Kavren/messages/DirectValveDrive.h"
#include "Kavren/setup/ControllerOutputSlider.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/entries/FreeListBoxEntry.h"
#include "SharedLib/ui/entries/SoftkeyEntry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/dialog/NumericEditEntries.h"

namespace kavren {
class CControllerOutputKeys;
}

namespace setup {

// One output's direct drive: the shared record, the value it starts and rests at (the null
// value), the output's invert flag and the drive magnitude of its keys.
class CDirectDrive {
 public:
  static constexpr DWORD kRenewMs = 200;
  static constexpr DWORD kMomentaryTimeoutMs = 500;

  // controller: the output's index (kerb-and-gutter) or kind (paver).
  CDirectDrive(int32_t controller, int32_t nullValue, bool inverted, int32_t magnitude, int32_t minDrive,
               int32_t maxDrive);
  // The drive of a kerb-and-gutter output from its keys: null point, inversion, drive limits.
  static std::unique_ptr<CDirectDrive> ForKeys(int32_t controller, const kavren::CControllerOutputKeys& keys,
                                               int32_t magnitude);
  ~CDirectDrive();
  CDirectDrive(const CDirectDrive&) = delete;
  CDirectDrive& operator=(const CDirectDrive&) = delete;

  // Enters direct drive at the null value.
  void Start();
  // Publishes the record again, while started.
  void Renew();
  // Leaves direct drive (every controller), once.
  void End();
  bool IsStarted() const { return m_bStarted; }

  // The drive value, held to MinDrive..MaxDrive.
  void Set(int32_t value);
  int32_t Get() const;
  int32_t GetNullValue() const { return m_nNull; }
  bool IsInverted() const { return m_bInverted; }
  int32_t GetMagnitude() const { return m_nMagnitude; }
  const std::shared_ptr<CDirectValveDrive>& GetRecord() const { return m_pRecord; }

 private:
  std::shared_ptr<CDirectValveDrive> m_pRecord;
  int32_t m_nNull;
  bool m_bInverted;
  int32_t m_nMagnitude;
  int32_t m_nMinDrive;
  int32_t m_nMaxDrive;
  bool m_bStarted = false;
};

namespace CCalibrateControllerOutputs {
class CDirectDriveSoftkey;
}

// A stand-alone dialog that drives one output directly while it is open: its window timer renews
// the drive every 200 ms and watches its momentary drive keys. Run it with Run, which starts the
// drive and ends it on every way out.
class CDirectDriveDialog : public UI::CStandaloneDialog {
 public:
  CDirectDriveDialog(UINT dialogId, std::unique_ptr<CDirectDrive> drive);
  INT_PTR Run();
  CDirectDrive& GetDrive() { return *m_pDrive; }
  // Adds a drive key at the next soft-key position.
  CDirectDriveDialog& AddDriveSoftkey(UINT bitmapId, int direction, bool latching, std::string caption = {});

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::unique_ptr<CDirectDrive> m_pDrive;
  std::vector<CCalibrateControllerOutputs::CDirectDriveSoftkey*> m_vecDriveKeys;
  std::shared_ptr<CThreadedTimer> m_pTimer;
};

namespace CCalibrateControllerOutputs {

// The controllers and their indices.
enum EController : int32_t { eFrontSteering = 0, eRearSteering = 1, eSlope = 2, eFrontGrade = 3, eRearGrade = 4 };
enum EItem : UINT { eSetNull = 4141, eAdjustSensitivity = 4142, eMeasureOffset = 4143 };
constexpr UINT kCaption = 61;
constexpr UINT kFrontGradeText = 146, kRearGradeText = 233, kFrontSteeringText = 148, kSteeringText = 278,
               kRearSteeringText = 235, kSlopeText = 258;
// The configuration change that makes the interfaces take new controller settings.
constexpr int kControllersChanged = 42;

struct SController {
  UINT name;
  int32_t index;
};
// The controllers of the machine model in use, Front Grade first.
std::vector<SController> ControllersOfModel(int model);
// The key group of a controller index (the current steering and slope groups of the model).
const kavren::CControllerOutputKeys& KeysOf(int32_t index);

// Hold-to-drive soft key. Direction 2 drives the null value; 1 drives null + magnitude and 0
// null - magnitude, both reversed when the output is inverted. Releasing goes back to the null
// value, unless the key latches.
class CDirectDriveSoftkey : public UI::CSoftkeyEntry {
 public:
  CDirectDriveSoftkey(UINT bitmapId, int direction, bool latching, CDirectDrive& drive, std::string caption = {});
  void Pressed(CWnd& dialog) override;
  void Released(CWnd& dialog) override;
  // The dialog's timer: a momentary key not held down and not renewed for 500 ms is released.
  void Watch(DWORD now);
  bool IsDriving() const { return m_bDriving; }

 private:
  bool IsHeldDown() const;

  int m_nDirection;
  bool m_bLatching;
  CDirectDrive& m_drive;
  bool m_bDriving = false;
  DWORD m_dwSeen = 0;
};

// The list pages: dialog 53 with a caption, an instruction and a list; OK runs the chosen item
// and the list stays for another choice; Esc closes it.
class CListPage : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 53;
  static constexpr int kList = 133, kInstruction = 302;
  using Proceed = std::function<void(int, UI::CProceedObject*)>;
  using ListMaker = std::function<std::unique_ptr<UI::CEntry>(Proceed)>;
  // list: makes the page's list with the proceed function to give it; run: the chosen item.
  CListPage(std::string caption, const ListMaker& list, std::function<void(int)> run);
  void StayOpen() { EndProceedCycle(); }
};

class CSelectController : public UI::CFreeListBoxAssignSelectedOnProceed {
 public:
  CSelectController(std::vector<UINT> names, std::function<void(int, UI::CProceedObject*)> proceed);
};
class CGradeItemList : public UI::CFreeListBoxAssignSelectedOnProceed {
 public:
  CGradeItemList(bool measureOffset, std::function<void(int, UI::CProceedObject*)> proceed);
};
class CSteeringItemList : public UI::CFreeListBoxAssignSelectedOnProceed {
 public:
  explicit CSteeringItemList(std::function<void(int, UI::CProceedObject*)> proceed);
};
class CSlopeItemList : public UI::CFreeListBoxAssignSelectedOnProceed {
 public:
  explicit CSlopeItemList(std::function<void(int, UI::CProceedObject*)> proceed);
};

// "%1 - Set Null": the null point on a slider, the output driven at it.
class CSetNullDialog : public CDirectDriveDialog {
 public:
  static constexpr UINT kDialogId = 12;
  static constexpr int kSlider = 228, kPercent = 343;
  static constexpr UINT kDefaultText = 20105;

  class CSetSliderToDefault : public UI::CSoftkeyEntry {
   public:
    explicit CSetSliderToDefault(UI::CSliderControlEntry<int>& slider);
    void Pressed(CWnd& dialog) override;

   private:
    UI::CSliderControlEntry<int>& m_slider;
  };

  CSetNullDialog(const std::string& name, const kavren::CControllerOutputKeys& keys, int32_t controller);
  UI::CSliderControlEntry<int>& GetSlider() { return *m_pSlider; }

 private:
  void SliderChanged(int value);
  UI::CSliderControlEntry<int>* m_pSlider = nullptr;
};

// "%1 - Adjust Sensitivity" of a grade or slope output.
class CCalibrateControllerDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 16;
  static constexpr int kSlider = 228, kGainText = 108;
  CCalibrateControllerDialog(const std::string& name, const kavren::CControllerOutputKeys& keys, int32_t controller,
                             UINT dialogId = kDialogId);
  UI::CSliderControlEntry<double>& GetSlider() { return *m_pSlider; }

 private:
  UI::CSliderControlEntry<double>* m_pSlider = nullptr;
};

// The same for a steering output, with a word on what the sensitivity does.
class CCalibrateSteeringBase : public CCalibrateControllerDialog {
 public:
  static constexpr UINT kDialogId = 19;
  CCalibrateSteeringBase(const std::string& name, const kavren::CControllerOutputKeys& keys);
};

// "%1 - Measure Offset": the control point's offset along the kerb line.
class CMeasureOffset : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 30;
  static constexpr int kEdit = 35, kUnits = 320;
  static constexpr UINT kRangeText = 405;

  class COffsetEntry : public UI::CDistanceEditEntry<store::CAppSettings, store::CKeyID<double>> {
   public:
    COffsetEntry(store::CAppSettings& store, const store::CKeyID<double>& key);
    // The range message gives the limits in metres with one decimal.
    bool CanProceed() override;

   private:
    store::CKeyID<double> m_offsetKey;
  };

  CMeasureOffset(const std::string& name, const store::CKeyID<double>& offsetKey);
};

// The menu command: nothing unless the machine is a kerb-and-gutter machine.
void Run();

}  // namespace CCalibrateControllerOutputs

}  // namespace setup
