#pragma once
// The N7W3 arm-sensor module's calibration screens, one joint at a time. The list dialog shows
// the joint's observations with each one's error against the offset they give together, and the
// spread of those errors; F6 adds an observation through the add dialog, F5 removes the selected
// one and F1 all of them. OK warns when the spread is beyond the joint's allowed spread, then
// writes the observations under the joint's key prefix and announces change 31; Esc asks before
// dropping changes. The add dialog takes the distance measured on the machine, asks the sensors
// for a two-second average and waits for the module's averaged reading of the joint (the boom
// also for the body's pitch), which it checks for noise before ending with IDOK. UI thread only.

#include <memory>
#include <string>

#include "Kelvor/dialogs/excavator/ArmObservationRows.h"
#include "SharedLib/stats/AveragingBuffers.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/ScopedSubscription.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/MultipleColumnListBox.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

class CCANSensorDiagnostics;
class CN7W3ArmSensorData;
class CRequest;
class CSensorData;

namespace excavator {

// Distances as the dialogs show them: the display unit's number and its unit text.
struct CDisplayDistance {
  CDisplayDistance();
  std::string Number(double metres) const;
  std::string WithUnit(double metres) const { return Number(metres) + " " + m_strUnit; }
  // The edit's text in metres; 1e308 when it is not a number.
  double Read(CWnd* edit) const;

  CDialogDistanceValueScalerFormatter m_formatter;
  std::string m_strUnit;
};

// The add dialog's edit with its unit label and the sensor data request's target.
class CArmSensorAddObservationDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr int kUnits = 313;
  static constexpr int kCalibrateKey = 5;
  static constexpr LONG kAveragingSeconds = 2;

  CArmSensorAddObservationDialog(UINT dialogId, int editId, CWnd* parent);

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;

  CQM_Edit& GetEdit() { return m_edit; }

 protected:
  CDisplayDistance m_distance;
  LONG m_lRequestTarget = kAveragingSeconds;

 private:
  int m_nEditId;
  CQM_Edit m_edit;
};

// What every joint's add dialog does: check the distance against the joint's limits, run the
// averaging and check the averaged readings. The observation is filled only for IDOK.
class CN7W3AddObservationDialogBase : public CArmSensorAddObservationDialog {
 public:
  // The module's arm record: device 45, or 46 when 45 is absent.
  static constexpr int kArmDevice = 45;
  static constexpr int kSecondArmDevice = 46;
  static constexpr LONG kSensorDataRequest = 43;
  static constexpr DWORD kRequestTimeoutMs = 10000;
  static constexpr double kVarianceLimit = 0.00030625;  // (0.0175 rad)^2

  CN7W3AddObservationDialogBase(UINT dialogId, int editId, CArmModuleObservation* observation, CWnd* parent);
  ~CN7W3AddObservationDialogBase() override;

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnOK() override;
  void SoftkeyReleased(int index) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) override;

  bool IsReading() const { return m_bReading; }

 protected:
  // Checks the distance and starts the averaging.
  virtual void StartReading();
  virtual std::string GetTitle() const = 0;
  // The arm buffer's mean into the observation.
  virtual void SetSensorReading();
  virtual const CAveragingDoubleBuffer& GetJointBuffer(const CN7W3ArmSensorData& arm) const = 0;
  virtual double GetUpperLimit() const = 0;
  virtual double GetLowerLimit() const = 0;
  virtual bool NeedsBodyPitch() const { return false; }
  virtual void ClearBodyPitch() {}
  virtual bool HasBodyPitch() const { return false; }
  virtual bool CheckBodyPitch() { return true; }
  virtual void SetBodyPitchBuffer(const CCANSensorDiagnostics& /*diagnostics*/) {}

  // Logs the buffer and shows the box of a failed check; true when the buffer is good.
  static bool CheckBuffer(const char* name, const CAveragingDoubleBuffer& buffer);
  // A record of the diagnostics completed since the request went out (status 2).
  const CSensorData* AveragedRecord(const CCANSensorDiagnostics& diagnostics, int device) const;

  CArmModuleObservation* m_pObservation;

 private:
  void FinishReading();

  CAveragingDoubleBuffer m_armBuffer;
  bool m_bHasArm = false;
  bool m_bReading = false;
  DWORD m_dwRequestTick = 0;
  double m_dMeasured = 1e308;
  std::shared_ptr<const CRequest> m_pRequest;
  std::unique_ptr<CActionMessageWindow> m_pMessage;
  CScopedSubscription<CCANSensorDiagnostics> m_diagnostics;
};

class CN7W3AddBoomObservationDialog : public CN7W3AddObservationDialogBase {
 public:
  static constexpr UINT kDialogId = 1038;
  static constexpr int kEdit = 623;
  static constexpr int kPitchSensor = 26;  // KV83
  static constexpr int kBodySensor = 44;   // KV635 / KV715

  CN7W3AddBoomObservationDialog(CArmModuleObservation* observation, CWnd* parent);

 protected:
  std::string GetTitle() const override { return "Boom Sensor Calibration"; }
  const CAveragingDoubleBuffer& GetJointBuffer(const CN7W3ArmSensorData& arm) const override;
  double GetUpperLimit() const override;
  double GetLowerLimit() const override;
  bool NeedsBodyPitch() const override { return true; }
  void ClearBodyPitch() override;
  bool HasBodyPitch() const override { return m_bHasBodyPitch; }
  bool CheckBodyPitch() override;
  void SetBodyPitchBuffer(const CCANSensorDiagnostics& diagnostics) override;

 private:
  CAveragingDoubleBuffer m_bodyPitch;
  bool m_bHasBodyPitch = false;
};

class CN7W3AddStickObservationDialog : public CN7W3AddObservationDialogBase {
 public:
  static constexpr UINT kDialogId = 1152;
  static constexpr int kEdit = 725;

  CN7W3AddStickObservationDialog(CArmModuleObservation* observation, CWnd* parent);

 protected:
  std::string GetTitle() const override { return "Stick Sensor Calibration"; }
  const CAveragingDoubleBuffer& GetJointBuffer(const CN7W3ArmSensorData& arm) const override;
  double GetUpperLimit() const override;
  double GetLowerLimit() const override;
};

class CN7W3AddBucketObservationDialog : public CN7W3AddObservationDialogBase {
 public:
  static constexpr UINT kDialogId = 1153;
  static constexpr int kEdit = 725;

  CN7W3AddBucketObservationDialog(CArmModuleObservation* observation, CWnd* parent);

 protected:
  std::string GetTitle() const override { return "Bucket Sensor Calibration"; }
  const CAveragingDoubleBuffer& GetJointBuffer(const CN7W3ArmSensorData& arm) const override;
  double GetUpperLimit() const override;
  double GetLowerLimit() const override;
};

// The list of one joint's observations.
class CN7W3CalibrationObservationsDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1151;
  static constexpr int kList = 20547;
  static constexpr int kFirstHeading = 730;
  static constexpr int kSecondHeading = 732;
  static constexpr int kSpreadText = 194;
  static constexpr int kRemoveAllKey = 0;
  static constexpr int kRemoveKey = 4;
  static constexpr int kAddKey = 5;
  static constexpr int kObservationsChange = 31;

  CN7W3CalibrationObservationsDialog(EArmJoint joint, CWnd* parent);

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;

  const CArmModuleObservations& GetObservations() const { return m_observations; }
  double GetSpread() const { return m_dSpread; }
  bool IsChanged() const { return m_bChanged; }
  CMultipleColumnListBox& GetList() { return m_list; }

 protected:
  virtual std::string GetTitle() const = 0;
  virtual std::string GetColumnHeading() const = 0;
  virtual std::string GetKeyPrefix() const = 0;
  virtual void RefreshList();
  // Runs the joint's add dialog; true when an observation was added.
  virtual bool AddObservation() = 0;
  virtual void RemoveObservation(size_t index);
  virtual void RemoveAll();
  virtual size_t GetObservationCount() const { return m_observations.size(); }
  virtual void WriteObservations();
  virtual double GetAllowedSpread() const { return excavator::GetAllowedSpread(m_eJoint); }
  virtual std::string GetAllowedSpreadText() const;

  CArmModuleObservations m_observations;
  bool m_bChanged = false;
  CDisplayDistance m_distance;

 private:
  CArmJointDimensions ReadDimensions() const;
  void SetKey(int index, const std::string& caption);

  EArmJoint m_eJoint;
  double m_dSpread = 0;
  CMultipleColumnListBox m_list;
};

class CN7W3CalibrationObservationsDialog_Boom : public CN7W3CalibrationObservationsDialog {
 public:
  explicit CN7W3CalibrationObservationsDialog_Boom(CWnd* parent);

 protected:
  std::string GetTitle() const override { return "Boom Sensor Calibration"; }
  std::string GetColumnHeading() const override { return "Height Difference"; }
  std::string GetKeyPrefix() const override;
  bool AddObservation() override;
};

class CN7W3CalibrationObservationsDialog_Stick : public CN7W3CalibrationObservationsDialog {
 public:
  explicit CN7W3CalibrationObservationsDialog_Stick(CWnd* parent);

 protected:
  std::string GetTitle() const override { return "Stick Sensor Calibration"; }
  std::string GetColumnHeading() const override { return "Distance Between Pins"; }
  std::string GetKeyPrefix() const override;
  bool AddObservation() override;
};

class CN7W3CalibrationObservationsDialog_Bucket : public CN7W3CalibrationObservationsDialog {
 public:
  explicit CN7W3CalibrationObservationsDialog_Bucket(CWnd* parent);

 protected:
  std::string GetTitle() const override { return "Bucket Sensor Calibration"; }
  std::string GetColumnHeading() const override { return "Distance Between Pins"; }
  std::string GetKeyPrefix() const override;
  bool AddObservation() override;
};

// Opens the list of a joint, runs it modally and destroys it.
INT_PTR RunArmObservationsDialog(EArmJoint joint, CWnd* parent);

}  // namespace excavator
