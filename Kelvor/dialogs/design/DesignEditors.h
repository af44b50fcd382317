#pragma once
// The dialogs that create and edit plane designs, opened from the design list: "Design Name"
// (the folder and file of a new design, named by kind and number), "Design Level Surface" (one
// design elevation) and "Design Sloping Surface" (a plane through a point with a grade along a
// direction, or through two points, and a cross slope on each side). A new design is written as
// a ".YVQ" file with the receiver configuration (".cfg") beside it. UI thread only.

#include <memory>
#include <string>

#include "NavigationEngineLib/engines/PlaneDesign.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

class CSlope_Edit;
class CMachinePosition;
class CThreadedTimer;

namespace design {

// Writes the design and the receiver configuration beside it ("cfg" for the last three
// characters of the path). False (after the storage-card box) when the design could not be
// written; a configuration that could not be written is only logged.
bool SaveEmptyDesign(const std::string& path, const CPlaneDesign& design);

// The receiver configuration of a new design; false when it could not be written.
bool WriteReceiverConfiguration(const std::string& designPath);

// The "%s %02i" name proposal, the trimmed name, and the folder made ready below the data root.
class CDesignNameDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 43;
  static constexpr int kEdit = 132;
  static constexpr int kGroup = 181;
  static constexpr int kLevel = 1;
  static constexpr int kSlopeByDirection = 2;
  static constexpr int kSlopeByPoints = 3;
  static constexpr int kMap = 4;

  explicit CDesignNameDialog(CWnd* parent);

  // 3 (logged) for a type outside 1..4; else the modal result (IDOK when named).
  INT_PTR Run(int largestNumber, int type);
  void OnAfterInit() override;
  void OnOK() override;

  const std::string& GetDesignName() const { return m_strName; }
  const std::string& GetFolder() const { return m_strFolder; }
  const std::string& GetFilePath() const { return m_strFilePath; }

 private:
  int m_nType = 0;
  std::string m_strName;
  std::string m_strFolder;
  std::string m_strFilePath;
  CQM_Edit m_edit;
};

class CDesignLevelSurfaceDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 36;
  static constexpr int kEdit = 133;
  static constexpr int kUnit = 180;
  static constexpr int kGroup = 181;

  explicit CDesignLevelSurfaceDialog(CWnd* parent);
  ~CDesignLevelSurfaceDialog() override;

  // A new design named after the largest level number + 1; its folder name in *created.
  INT_PTR CreateDesign(int largestNumber, std::string* created);
  // 3 (after the box) when the design cannot be read.
  INT_PTR Edit(const std::string& path, const std::string& folderName);
  bool WasChanged() const { return m_bChanged; }

  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  const CPlaneDesign* GetDesign() const { return m_pDesign.get(); }
  // The timer's look at the position status (also called by tests).
  void OnTimerTick();

 private:
  bool IsElevationChanged();
  void RelabelSoftkeys();
  void StopTimer();

  std::unique_ptr<CPlaneDesign> m_pDesign;
  bool m_bEditing = true;
  bool m_bChanged = false;
  std::string m_strName;
  std::string m_strPath;
  std::string* m_pCreated = nullptr;
  int m_nLargest = 0;
  double m_dOpening = kNoValue;
  unsigned char m_nBladeFocus = 0;
  bool m_bFocusSelectable = false;
  std::shared_ptr<const CMachinePosition> m_pPosition;
  std::shared_ptr<CThreadedTimer> m_pTimer;
  CQM_Edit m_edit;
  CDialogDistanceValueScalerFormatter m_formatter;
};

class CDesignSlopeDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 44;
  static constexpr int kGroup = 181;
  static constexpr int kNorthing1 = 145, kEasting1 = 146, kElevation1 = 147;
  static constexpr int kNorthing2 = 148, kEasting2 = 149, kElevation2 = 150;
  static constexpr int kDirection = 141, kGrade = 142, kLeft = 143, kRight = 144;
  static constexpr int kLabel1 = 185, kLabel2 = 186, kLabel3 = 187;
  static constexpr int kUnit1 = 157, kUnit2 = 156, kUnit3 = 189, kGradeUnit = 161, kLeftUnit = 158, kRightUnit = 159;

  explicit CDesignSlopeDialog(CWnd* parent);
  ~CDesignSlopeDialog() override;

  INT_PTR CreateDesign(int largestNumber, std::string* created);
  // variant 0 point and direction, 1 two points.
  INT_PTR Edit(int variant, const std::string& path, const std::string& folderName);
  bool WasChanged() const { return m_bChanged; }

  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  void DoDataExchange(CDataExchange* exchange) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CMachinePosition> position) override;

  int GetPage() const { return m_nPage; }
  CSlope_Edit& GetLeftEdit() { return *m_pLeft; }
  bool IsTwoPoints() const { return m_bTwoPoints; }
  const CPlaneDesign& GetDesign() const { return *m_pDesign; }
  // Direction and grade from the two points, shown in their edits.
  void ComputeFromPoints();

 private:
  bool CheckPage(int page, bool final);
  bool ReadDistance(int edit, UINT field, double minimum, double maximum, bool final, double* value);
  // The slope edit's value; while it still shows the value it opened with (`which`: 0 grade,
  // 1 left, 2 right), the full value it was filled from, so that an untouched slope is not
  // rounded to the shown decimals.
  bool ReadSlope(CSlope_Edit& edit, UINT field, bool final, double* value, int which);
  // Whether a plain edit (0 to 5 the points' northing, easting and elevation, 6 the direction)
  // still shows the value it was filled from on opening: then the full value is read in place of
  // the shown one, which is rounded to the edit's decimals.
  bool ShowsFilledValue(int which) const;
  void ShowPage(int page);
  void RefreshLabels();
  bool DiffersFromOpening();
  bool WriteDesign();

  std::unique_ptr<CPlaneDesign> m_pDesign;
  CPlaneDesign m_opening;
  // The slope edits' values as shown when the dialog opened, and the values they were filled from.
  double m_slopeShown[3] = {kNoValue, kNoValue, kNoValue};
  double m_slopeFilled[3] = {kNoValue, kNoValue, kNoValue};
  // The plain edits' texts when the dialog opened and the values (metres, the direction in
  // radians) they were filled from.
  std::string m_plainShown[7];
  double m_plainFilled[7] = {kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue};
  bool m_bTwoPoints = true;
  int m_nPage = 0;
  bool m_bEditing = false;
  bool m_bChanged = false;
  bool m_bSubscribed = false;
  std::string m_strName;
  std::string m_strPath;
  std::string* m_pCreated = nullptr;
  int m_nLargest = 0;
  unsigned char m_nBladeFocus = 0;
  bool m_bFocusSelectable = false;
  bool m_bHighAccuracy = false;
  std::shared_ptr<const CMachinePosition> m_pPosition;
  CQM_Edit m_plain[7];  // northing 1, easting 1, elevation 1, northing 2, easting 2, elevation 2, direction
  std::unique_ptr<CSlope_Edit> m_pGrade;
  std::unique_ptr<CSlope_Edit> m_pLeft;
  std::unique_ptr<CSlope_Edit> m_pRight;
  CDialogDistanceValueScalerFormatter m_formatter;
  CQM_DoubleFormatter m_azimuthFormatter;
};

}  // namespace design
