#pragma once
// "GPS": the run-screen dialog of a GNSS machine. It shows the accuracy mode in use with its
// error limit, whether automatics may drive in it and, in Coarse, whether SBAS positions are
// used; steps to the next mode in use, opens the accuracy mode settings, and on a
// laser-augmented 3D machine switches laser guidance and opens the transmitter set-up. OK stores
// the mode shown and announces configuration change 40, so the controls take the mode's rules
// before the dialog has gone; stepping the mode never switches automatics on by itself. F1 and F2
// drive the electric masts as in every sensor dialog. UI thread only.

#include <string>

#include "Kelvor/dialogs/sensors/ElectricMastDialog.h"
#include "Kelvor/runscreen/DiagramStatic.h"
#include "SharedLib/ui/controls/IconStatic.h"

namespace sensors {

// The next mode whose stored limit is not 0 after the given one (Fine, Medium, Coarse, Fine ...);
// the mode itself when no other is in use.
int StepToNextUsableMode(int mode);

class CGPSDialog : public CElectricMastDialog {
 public:
  static constexpr UINT kDialogId = 1096;
  static constexpr int kPictureControl = 20555;
  static constexpr int kDiagram = 840;
  static constexpr int kModeText = 841;
  static constexpr int kLimitText = 842;
  static constexpr int kAutoText = 843;
  static constexpr int kAutoLabel = 844;
  static constexpr int kSBASLabel = 4020;
  static constexpr int kSBASText = 4021;
  static constexpr int kLaserSetupKey = 2;
  static constexpr int kLaserKey = 3;
  static constexpr int kEditModesKey = 4;
  static constexpr int kNextModeKey = 5;
  static constexpr int kNextModeOption = 14;
  static constexpr int kEditModesOption = 15;
  static constexpr int kLaserSetupOption = 103;
  static constexpr int kLaserOption = 174;
  static constexpr int kAccuracyChange = 40;
  static constexpr int kLaserChange = 28;

  explicit CGPSDialog(CWnd* parent);

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void LoadPicture() override;
  void UpdateSoftkeys() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;

  int GetShownMode() const { return m_nMode; }
  void RefreshModeDisplay();

 protected:
  // The two dialogs it opens; tests replace them.
  virtual void RunLaserTransmitterSetup();
  virtual void RunAccuracyLimits(int mode);
  // The vertical guidance method in use (0 to 19).
  virtual int ReadGuidanceMethod() const;

 private:
  bool HasLaserKeys() const;

  CDiagramStatic m_diagram;
  CIconStatic m_modeText;
  int m_nMode = 1;
};

}  // namespace sensors
