#pragma once
// The KV655 arm angle sensors' calibration, one sensor at a time (boom, VA boom, stick, bucket
// linkage): the list page shows the sensor's readings with each one's calibration angle and the
// spread of those angles; F6 adds a reading through the sensor's add-reading page, F5 removes the
// selected one and F1 all. OK warns when the angles differ by more than 0.4 degrees and then
// stores the readings in the sensor's registry entry (change 31); readings that give no
// calibration (none left, no pin distance, a height beyond it) are refused and nothing is stored.
// Esc asks before dropping changes. The add-reading page takes the typed pin height, asks the
// sensors for a two-second average and takes the sensor's averaged angle when it is steady.
// UI thread only.

#include <memory>
#include <string>

#include "Kelvor/dialogs/excavator/ArmObservationDialogs.h"
#include "settings/RegistryValueTypes.h"

struct CRegEntryID;

namespace excavator {

enum class EKV655Sensor { eBoom, eBoomWithVA, eVABoom, eStick, eBucket };

// What each sensor's pages use.
struct KV655SensorFacts {
  int m_nDevice;
  const char* m_pszTitle;
  const CRegEntryID* m_pEntry;   // the readings
  const char* m_pszPinKey;       // store key of the pin distance
  bool m_bNegatedLength;         // the one-piece boom: distance and heights change sign
  const CRegEntryID* m_pInvert;  // the orientation setting
};
const KV655SensorFacts& GetKV655SensorFacts(EKV655Sensor sensor);
// The machine has a two-piece boom: an excavator with VABoomType set.
bool HasTwoPieceBoom();
// The pin distance the computation takes (the one-piece boom's negated); 1e308 when unset.
double GetKV655PinDistance(EKV655Sensor sensor);

// The add-reading page: the typed height and the sensor's averaged angle into the reading.
class CKV655CalibrationBase : public CArmSensorAddObservationDialog {
 public:
  static constexpr double kVarianceLimit = 0.00030625000000000004;  // (0.0175 rad)^2

  CKV655CalibrationBase(UINT dialogId, int editId, EKV655Sensor sensor, CKV655Observation* reading, CWnd* parent);
  ~CKV655CalibrationBase() override;

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnOK() override;
  void SoftkeyReleased(int index) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) override;

  bool IsMeasuring() const { return m_bMeasuring; }

 protected:
  virtual void Measure();
  virtual std::string GetTitle() const { return GetKV655SensorFacts(m_eSensor).m_pszTitle; }
  // The averaged angle (and the typed height) into the reading.
  virtual void StoreAngle(double mean);
  virtual double GetPinDistance() const { return GetKV655PinDistance(m_eSensor); }

  CKV655Observation* m_pReading;
  EKV655Sensor m_eSensor;
  double m_dHeight = 1e308;

 private:
  bool m_bMeasuring = false;
  DWORD m_dwRequestTick = 0;
  std::shared_ptr<const CRequest> m_pRequest;
  std::unique_ptr<CActionMessageWindow> m_pMessage;
  CScopedSubscription<CCANSensorDiagnostics> m_diagnostics;
};

class CCalibrateKV655Boom : public CKV655CalibrationBase {
 public:
  static constexpr UINT kDialogId = 1038;
  CCalibrateKV655Boom(CKV655Observation* reading, CWnd* parent)
      : CKV655CalibrationBase(kDialogId, 623, EKV655Sensor::eBoom, reading, parent) {}
};

class CCalibrateKV655BoomWithVA : public CKV655CalibrationBase {
 public:
  static constexpr UINT kDialogId = 4134;
  CCalibrateKV655BoomWithVA(CKV655Observation* reading, CWnd* parent)
      : CKV655CalibrationBase(kDialogId, 623, EKV655Sensor::eBoomWithVA, reading, parent) {}
};

class CCalibrateKV655VABoom : public CKV655CalibrationBase {
 public:
  static constexpr UINT kDialogId = 4131;
  CCalibrateKV655VABoom(CKV655Observation* reading, CWnd* parent)
      : CKV655CalibrationBase(kDialogId, 623, EKV655Sensor::eVABoom, reading, parent) {}
};

class CCalibrateKV655Bucket : public CKV655CalibrationBase {
 public:
  static constexpr UINT kDialogId = 1040;
  CCalibrateKV655Bucket(CKV655Observation* reading, CWnd* parent)
      : CKV655CalibrationBase(kDialogId, 623, EKV655Sensor::eBucket, reading, parent) {}
};

// Soft key 1 switches between the curled and the extended stick.
class CCalibrateKV655Stick : public CKV655CalibrationBase {
 public:
  static constexpr UINT kDialogId = 1039;
  static constexpr int kPositionKey = 0;
  CCalibrateKV655Stick(CKV655Observation* reading, bool extended, CWnd* parent)
      : CKV655CalibrationBase(kDialogId, 623, EKV655Sensor::eStick, reading, parent), m_bExtended(extended) {}
  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;
  bool IsExtended() const { return m_bExtended; }

 protected:
  void StoreAngle(double mean) override;

 private:
  void ShowPosition();
  bool m_bExtended;
};

class CKV655CalibrationObservationsDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  // Resource 1060 is the map recording page's: the list page has its own id.
  static constexpr UINT kDialogId = 1062;
  static constexpr int kList = 20547;
  static constexpr int kAngleHeading = 729, kHeightHeading = 730, kSpreadText = 20545;
  static constexpr int kRemoveAllKey = 0, kRemoveKey = 4, kAddKey = 5;
  static constexpr int kObservationsChange = 31;

  CKV655CalibrationObservationsDialog(EKV655Sensor sensor, CWnd* parent);

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;

  const CKV655CalibrationObservations& GetReadings() const { return m_readings; }
  double GetSpread() const { return m_dSpread; }
  CMultipleColumnListBox& GetList() { return m_list; }

 protected:
  // Runs the sensor's add-reading page; true with the reading filled.
  virtual bool RunAddPage(CKV655Observation* reading);

 private:
  void FillList();

  EKV655Sensor m_eSensor;
  CKV655CalibrationObservations m_readings;
  bool m_bChanged = false;
  bool m_bStickExtended = false;
  double m_dSpread = 0;
  CDisplayDistance m_distance;
  CMultipleColumnListBox m_list;
};

class CKV655CalibrationObservationsDialog_Boom : public CKV655CalibrationObservationsDialog {
 public:
  explicit CKV655CalibrationObservationsDialog_Boom(CWnd* parent)
      : CKV655CalibrationObservationsDialog(HasTwoPieceBoom() ? EKV655Sensor::eBoomWithVA : EKV655Sensor::eBoom,
                                            parent) {}
};
class CKV655CalibrationObservationsDialog_VABoom : public CKV655CalibrationObservationsDialog {
 public:
  explicit CKV655CalibrationObservationsDialog_VABoom(CWnd* parent)
      : CKV655CalibrationObservationsDialog(EKV655Sensor::eVABoom, parent) {}
};
class CKV655CalibrationObservationsDialog_Stick : public CKV655CalibrationObservationsDialog {
 public:
  explicit CKV655CalibrationObservationsDialog_Stick(CWnd* parent)
      : CKV655CalibrationObservationsDialog(EKV655Sensor::eStick, parent) {}
};
class CKV655CalibrationObservationsDialog_Bucket : public CKV655CalibrationObservationsDialog {
 public:
  explicit CKV655CalibrationObservationsDialog_Bucket(CWnd* parent)
      : CKV655CalibrationObservationsDialog(EKV655Sensor::eBucket, parent) {}
};

}  // namespace excavator
