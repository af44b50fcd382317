#pragma once
// The excavator's and backhoe loader's "Calibrate Sensors" menu: the calibrations that fit the
// body sensor, the arm sensors (KV655 sensors or the N7W3 module), a two-piece boom, the
// extendable stick and the cab rotation sensor. OK runs the selected one and the menu stays open
// until Esc. Also the KV655 sensors' orientation page: per arm sensor which way round it is
// mounted, flipped by soft key while the live readings show the result, stored on OK. UI thread
// only.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/ui/ScopedSubscription.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "host/mfc/Ctrls.h"

class CCANSensorDiagnostics;

namespace excavator {

enum class ECalibrationItem {
  eBody,
  eOrientations,
  eBoom,
  eVABoom,
  eStick,
  eEStick,
  eBucket,
  eCabRotation,
};

// What decides the menu's items.
struct CalibrationMenuFacts {
  bool m_bExcavatorOrBackhoe = false;
  bool m_bBackhoe = false;
  int m_nBodySensor = 1;
  int m_nArmSensorType = 1;
  bool m_bTwoPieceBoom = false;
  bool m_bExtendableStick = false;
  bool m_bRotationGuidance = false;
};
CalibrationMenuFacts ReadCalibrationMenuFacts();

struct CalibrationMenuItem {
  ECalibrationItem m_eItem;
  std::string m_strText;
};
std::vector<CalibrationMenuItem> GetCalibrationMenuItems(const CalibrationMenuFacts& facts);
// Runs an item's screen modally; 0 when the item has none on this machine.
INT_PTR RunCalibrationItem(ECalibrationItem item, const CalibrationMenuFacts& facts, CWnd* parent);

class CCalibrateSensorsDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1042;
  static constexpr int kList = 717;

  explicit CCalibrateSensorsDialog(CWnd* parent);

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;

  using Runner = std::function<INT_PTR(ECalibrationItem item, CWnd* parent)>;
  // For tests: the program sets none and runs each item with RunCalibrationItem.
  void SetRunner(Runner runner) { m_runner = std::move(runner); }
  const std::vector<CalibrationMenuItem>& GetItems() const { return m_items; }
  CListBox& GetList() { return m_list; }

 private:
  CalibrationMenuFacts m_facts;
  std::vector<CalibrationMenuItem> m_items;
  CListBox m_list;
  Runner m_runner;
};

// The orientation page's reading text of an arm sensor's angle (radians): folded into
// [-180, 180) degrees, mirrored when the sensor is mounted the other way, "N/A" without one.
std::string FormatOrientationReading(double radians, bool inverted);

class CKV655SensorDirectionsDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1059;
  static constexpr int kObservationsChange = 31;
  enum ESensor { eBoom = 0, eVABoom = 1, eStick = 2, eBucket = 3 };
  struct Row {
    int m_nLabel, m_nReading, m_nOrientation;
  };
  static constexpr Row kRows[4] = {{20545, 547, 554}, {103, 548, 558}, {104, 549, 567}, {108, 550, 551}};

  explicit CKV655SensorDirectionsDialog(CWnd* parent);
  ~CKV655SensorDirectionsDialog() override;

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) override;

  unsigned GetBits() const { return m_uBits; }
  // The reading text of a row as the last record left it.
  const std::string& GetReadingText(int row) const { return m_astrReadings[static_cast<size_t>(row)]; }
  std::string GetItemText(int id) const;
  // The row a sensor shows in, -1 for none.
  int RowOf(ESensor sensor) const;

 private:
  static unsigned BitOf(ESensor sensor);
  void ShowOrientations();

  unsigned m_uBits = 0, m_uStored = 0;
  bool m_bTwoPieceBoom = false;
  std::array<std::string, 4> m_astrReadings{"N/A", "N/A", "N/A", "N/A"};
  CScopedSubscription<CCANSensorDiagnostics> m_diagnostics;
};

// The set-up menu's excavator calibration screens by dialog name ("CCalibrateSensorsDialog",
// "CCableEncoderConnectionsDialog"); false for other names.
bool RunExcavatorCalibrationDialog(const std::string& name, CWnd* parent, INT_PTR* result);

}  // namespace excavator
