#pragma once
// The bucket wizard's eleven pages as soft-key dialogs on the toolkit's wizard page. Each page
// shows one question or instruction, checks what the operator entered, writes it into the
// wizard's values and, on OK, runs the page that follows nested inside itself
// (CNewBucketWizard::ContinueFrom): Back from there keeps this page open, any other result ends
// it with that result. The measuring pages (5 to 9) only ask the operator to move the bucket; no
// page commands a valve. A measurement that gets no fresh reading leaves the page where it is
// and says so on the page's note line. UI thread.

#include <memory>
#include <string>

#include "Kelvor/wizard/BucketSensorReadings.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/entries/WizardPage.h"

class CActionMessageWindow;
class CMachinePositionStatus;
class CNewBucketWizard;

class CBucketWizardPageDialog : public UI::CWizardPage {
 public:
  // Controls of the page templates.
  static constexpr int kHeading = 20587;
  static constexpr int kPicture = 20545;  // also the name label and the question text
  static constexpr int kText = 103;
  static constexpr int kNameEdit = 688;
  static constexpr int kList = 20547;
  static constexpr int kDimensionsPicture = 106;
  static constexpr int kEditGH = 588, kEditGI = 591, kEditGJ = 587, kEditWidth = 594;
  static constexpr int kUnitGH = 589, kUnitGI = 592, kUnitGJ = 586, kUnitWidth = 595;
  static constexpr int kLengthJKPicture = 103;
  static constexpr int kEditJK = 689;
  static constexpr int kRaiseTipText = 20588;
  static constexpr int kFinishedText = 188;
  static constexpr int kNote = 538;

  // The page's template, heading and picture (0: none).
  static UINT GetTemplateId(int page);
  static const char* GetHeading(int page);
  static UINT GetPictureId(int page);

  CBucketWizardPageDialog(CNewBucketWizard& wizard, int page);
  ~CBucketWizardPageDialog() override;

  void OnAfterInit() override;
  void OnDestroy() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int position) override;

  int GetPage() const { return m_nPage; }
  // What the page said on its note line when it did not go on ("" when it said nothing).
  std::string GetNoteText() const;
  // Key 5 takes OK (the pins and tilt axis pages only while the position is high accuracy).
  bool IsOkEnabled() const { return m_bOkEnabled; }

 protected:
  // The pins and tilt axis pages: key 5 takes OK while the position status is high accuracy
  // (the newest one kept when none is given).
  void UpdatePositionKey(const CMachinePositionStatus* status = nullptr);

 private:
  void InitialiseControls();
  void SetKey(int position, const std::string& caption, UINT bitmap);
  void SetNote(const std::string& text);
  std::string ItemText(int id) const;
  // Runs the page after this one; true when this page ended.
  bool GoOn();
  // Each page's OK: true when it went on (or ended).
  bool AcceptName();
  bool AcceptList();
  bool AcceptDimensions();
  bool AcceptPosition();
  bool AcceptTipsLevel();
  bool AcceptLengthJK();
  bool AcceptLeftTipRaised();
  void ShowMeasuring(bool shown);
  // Run as the page window opens (before the page's own set-up) and as it is destroyed: the
  // quick hitch page's measuring notice, on the dimensions and measuring pages the main window's
  // display area in its second mode, and the pins page's subscription to the position status.
  // Closing puts back the mode found on opening, so that Back to a page that still measures
  // keeps it. The pins page also runs them around the pages that follow it.
  void OpenHook();
  void CloseHook();
  // The page's edit of that control id; null when the page has none.
  CQM_Edit* Edit(int id);

  CNewBucketWizard& m_wizard;
  int m_nPage;
  bool m_bHandling = false;
  bool m_bOkEnabled = true;
  static constexpr int kEditCount = 6;
  CQM_Edit m_edits[kEditCount];
  std::unique_ptr<CActionMessageWindow> m_pMeasuring;       // "Measuring" over the page while a wait runs
  bool m_bHooked = false;                                   // the open hook ran and the close hook has not yet
  bool m_bNoticeOn = false;                                 // the open hook sent the measuring notice on
  bool m_bFitted = false;                                   // the open hook switched the display area's mode
  bool m_bModeBefore = false;                               // the display area's mode found by the open hook
  CMachinePositionStatusSubscription m_statusSubscription;  // the pins page's, while its hooks hold
};

// Runs one page of the wizard modally and answers 1 (stored), 2 (cancelled) or 4 (back).
int RunBucketWizardPageDialog(CNewBucketWizard& wizard, int page);
