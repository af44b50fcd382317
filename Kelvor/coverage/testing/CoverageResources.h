/*
 * Builds in-memory dialog templates, so that the four dialogs can be created in tests without a
 * compiled resource file. The functions take dialog and control ids from the dialog classes' own
 * constants, apart from three bare ids in the sensor template, and pass position, size, first text
 * and style to MakeControl. MakePageTemplate then joins the controls with the page's id, size and
 * title. The functions are independent of one another and share no state, so a test can call the
 * one it needs in any order.
 */
#pragma once
// Test support: the templates of the map recording options dialog, the compaction sensor dialog,
// the proofing summary dialog and the map reset dialog as Kelvor/resources/coverage.qrc gives them. Header-only.

#include "Kelvor/coverage/ClearMapDialog.h"
#include "Kelvor/coverage/CompactorSensorDialog.h"
#include "Kelvor/coverage/CoverageOptionsDialog.h"
#include "Kelvor/coverage/KZQProofingSummaryDialog.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/controls/Controls.h"

namespace coverage::testing {

inline host::CDialogTemplate CoverageOptionsTemplate() {
  using ui::testing::MakeControl;
  return ui::testing::MakePageTemplate(
      CCoverageOptionsDialog::kDialogId, 210, 133, "Map Recording Options",
      {MakeControl("static", CCoverageOptionsDialog::kLabel, 5, 3, 200, 12, "Map Using:", 0),
       MakeControl("listbox", CCoverageOptionsDialog::kList, 5, 17, 200, 40, "",
                   WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY),
       MakeControl("static", CCoverageOptionsDialog::kDescription, 5, 62, 200, 66, "Error - String Missing!", 0)});
}

inline host::CDialogTemplate CompactorSensorTemplate() {
  using D = CCompactorSensorDiagnosticDialog;
  using ui::testing::MakeControl;
  // The controls are gathered in a vector rather than written inline because the rows that follow
  // are added by a loop.
  std::vector<host::CDialogControl> controls{
      MakeControl("static", D::kMeterLabel, 7, 5, 80, 10, "Compaction Sensor:", 0),
      MakeControl("static", D::kMeterName, 90, 5, 115, 10, "", 0)};
  const char* labels[4] = {"Label1", "Label2", "Label3", "Label4"};
  // Rows are 14 units apart from y = 22, so the four pairs stand at 22, 36, 50 and 64, which
  // leaves the row at 82 free for the slope controls. The label and the value of a row share the
  // same y.
  for (int i = 0; i < 4; ++i) {
    controls.push_back(MakeControl("static", D::kNames[i], 7, 22 + 14 * i, 80, 10, labels[i], 0));
    controls.push_back(MakeControl("static", D::kValues[i], 90, 22 + 14 * i, 60, 10, "", 0));
  }
  controls.push_back(MakeControl("static", D::kSlopeLabel, 7, 82, 80, 10, "Label4", 0));
  controls.push_back(MakeControl("static", D::kSlopeValue, 90, 82, 60, 10, "", 0));
  // The two bytes are the UTF-8 form of the degree sign, so this text depends on being read as
  // UTF-8.
  controls.push_back(MakeControl("static", D::kSlopeIcon, 152, 80, 50, 14, "\xC2\xB0", 0));
  // These three controls have no text and measure one unit by one. Their ids give y = 100, 102 and
  // 103, which keeps them apart and below the slope row.
  for (int id : {532, 534, 535}) controls.push_back(MakeControl("static", id, 7, 100 + (id - 532), 1, 1, "", 0));
  return ui::testing::MakePageTemplate(D::kDialogId, 212, 133, "Diagnostics - Compaction Sensor", controls);
}

inline host::CDialogTemplate ProofingSummaryTemplate() {
  using D = CKZQProofingSummaryDialog;
  using ui::testing::MakeControl;
  return ui::testing::MakePageTemplate(D::kDialogId, 303, 143, "Proofing Run Summary",
                                       {MakeControl("static", D::kAreaLabel, 13, 21, 90, 8, "Total Area Covered:", 0),
                                        MakeControl("static", D::kArea, 19, 31, 58, 8, "", 0),
                                        MakeControl("static", D::kDurationLabel, 13, 50, 90, 8, "Duration:", 0),
                                        MakeControl("static", D::kDuration, 19, 61, 58, 8, "", 0),
                                        MakeControl("static", D::kLegend, 120, 14, 26, 111, "legend", 0),
                                        MakeControl("static", D::kDisplay, 167, 14, 76, 111, "", 0),
                                        MakeControl("static", D::kTitle, 189, 3, 40, 8, "KZQ", 0)});
}

inline host::CDialogTemplate ClearMapTemplate() {
  using D = CClearMapDialog;
  using ui::testing::MakeControl;
  return ui::testing::MakePageTemplate(
      D::kDialogId, 210, 133, "Confirm Reset Map",
      {MakeControl("static", D::kPicture, 5, 5, 90, 104, "", 0),
       MakeControl("static", D::kText, 100, 5, 105, 104, "\n\nPlease confirm the map reset.", 0)});
}

}  // namespace coverage::testing
