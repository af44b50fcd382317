/*
 * Builds a resource module in memory and makes it the current one, so that dialogs find their
 * templates, strings and bitmaps in a test. The constructor joins the page templates listed here
 * with the strings and bitmaps that the run screen's test helpers read, and the destructor leaves
 * no module current. The current module is state shared by the whole process, so the object has to
 * exist before a dialog looks up its template and has to outlive that dialog. The template list
 * can also be had by itself, without changing the current module.
 */
#pragma once
// Test support: the bucket wizard's page templates, the bucket selection's, the bucket focus'
// and the flash data download's as Kelvor/resources/bucketwizard.qrc gives them, with the
// program's strings and bitmaps, as the current resource module for as long as the object lives.
// Header-only.

#include "Kelvor/runscreen/testing/RunScreenStrings.h"
#include "Kelvor/wizard/BucketDialogs.h"
#include "Kelvor/wizard/BucketWizardDialogs.h"
#include "Kelvor/wizard/YF735FlashDownloadDialog.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "host/controls/Controls.h"

namespace wizard::testing {

// Builds the list anew at each call and returns it by value. Controls that the dialog classes name
// use those classes' constants, so a changed constant carries over to the template; plain labels
// such as 1588 and the frame 239 have bare numbers. The wizard pages' own numbers, such as 1094,
// are literals and have to be kept equal to the ones the pages are opened with, whereas the last
// three templates take theirs from kDialogId. Being inline, the function can be included in
// several test sources.
inline std::vector<host::CDialogTemplate> BucketWizardTemplates() {
  using ui::testing::MakeControl;
  using Page = CBucketWizardPageDialog;
  // A page gives its number, size and title, then its controls with class, identifier, position,
  // size, text and style. On a page 257 wide, a heading at 5 with width 247 ends at 252 and leaves
  // 5 on either side. An identifier may serve differently from page to page: kPicture is a bitmap
  // on 1094 but a text label on 1022, and kUnitGJ stands beside the J-K field on 1024. The flash
  // download's two controls are empty because its dialog fills them in. Only the bucket selection
  // list has LBS_SORT, so its rows come in sorted order, not in the order they were added.
  return {
      ui::testing::MakePageTemplate(
          1094, 257, 131, "Create New Bucket",
          {MakeControl("static", Page::kHeading, 5, 3, 247, 14, "", 0),
           MakeControl("static", Page::kPicture, 5, 20, 110, 74, "", SS_BITMAP | SS_CENTERIMAGE),
           MakeControl("static", Page::kText, 120, 20, 132, 74,
                       "You are about to create the first bucket. Make sure the machine has been correctly calibrated "
                       "before continuing.",
                       0),
           MakeControl("static", Page::kNote, 5, 96, 247, 22, "", 0)}),
      ui::testing::MakePageTemplate(
          1022, 257, 131, "Create New Bucket",
          {MakeControl("static", Page::kHeading, 5, 3, 247, 14, "", 0),
           MakeControl("static", Page::kPicture, 30, 44, 70, 12, "Bucket name:", 0),
           MakeControl("edit", Page::kNameEdit, 100, 42, 127, 14, "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL),
           MakeControl("static", Page::kNote, 5, 96, 247, 22, "", 0)}),
      ui::testing::MakePageTemplate(
          1027, 257, 131, "Create New Bucket",
          {MakeControl("static", Page::kHeading, 5, 3, 247, 14, "", 0),
           MakeControl("static", Page::kPicture, 30, 22, 197, 12, "Does this bucket have a tilting mechanism?", 0),
           MakeControl("listbox", Page::kList, 30, 38, 197, 70, "", WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY),
           MakeControl("static", Page::kNote, 5, 96, 247, 22, "", 0)}),
      ui::testing::MakePageTemplate(
          1045, 257, 131, "Tilt Calibration",
          {MakeControl("static", Page::kHeading, 5, 3, 247, 14, "", 0),
           MakeControl("static", Page::kPicture, 30, 20, 197, 20,
                       "Use this bucket to modify the quick hitch tilt calibration for all existing buckets?", 0),
           MakeControl("listbox", Page::kList, 30, 44, 197, 64, "", WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY),
           MakeControl("static", Page::kNote, 5, 96, 247, 22, "", 0)}),
      ui::testing::MakePageTemplate(
          1030, 257, 131, "Create New Bucket",
          {MakeControl("static", Page::kHeading, 5, 3, 247, 14, "", 0),
           MakeControl("static", Page::kDimensionsPicture, 5, 20, 110, 74, "", SS_BITMAP | SS_CENTERIMAGE),
           MakeControl("static", 1588, 120, 22, 52, 12, "Length G-H:", 0),
           MakeControl("edit", Page::kEditGH, 172, 20, 50, 14, "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL),
           MakeControl("static", Page::kUnitGH, 225, 22, 27, 12, "", 0),
           MakeControl("static", 1591, 120, 40, 52, 12, "Length G-I:", 0),
           MakeControl("edit", Page::kEditGI, 172, 38, 50, 14, "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL),
           MakeControl("static", Page::kUnitGI, 225, 40, 27, 12, "", 0),
           MakeControl("static", 1587, 120, 58, 52, 12, "Length G-J:", 0),
           MakeControl("edit", Page::kEditGJ, 172, 56, 50, 14, "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL),
           MakeControl("static", Page::kUnitGJ, 225, 58, 27, 12, "", 0),
           MakeControl("static", 1594, 120, 76, 52, 12, "Width:", 0),
           MakeControl("edit", Page::kEditWidth, 172, 74, 50, 14, "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL),
           MakeControl("static", Page::kUnitWidth, 225, 76, 27, 12, "", 0),
           MakeControl("static", Page::kNote, 5, 96, 247, 22, "", 0)}),
      ui::testing::MakePageTemplate(
          1031, 257, 131, "Create New Bucket",
          {MakeControl("static", Page::kHeading, 5, 3, 247, 14, "", 0),
           MakeControl("static", Page::kPicture, 5, 20, 110, 74, "", SS_BITMAP | SS_CENTERIMAGE),
           MakeControl("static", Page::kText, 120, 20, 132, 74,
                       "Curl the bucket until the bucket pin and link pin are level.", 0),
           MakeControl("static", Page::kNote, 5, 96, 247, 22, "", 0)}),
      ui::testing::MakePageTemplate(
          1023, 257, 131, "Create New Bucket",
          {MakeControl("static", Page::kHeading, 5, 3, 247, 14, "", 0),
           MakeControl("static", Page::kPicture, 5, 20, 110, 74, "", SS_BITMAP | SS_CENTERIMAGE),
           MakeControl("static", Page::kText, 120, 20, 132, 74, "Curl the bucket until the bucket tilt axis is level.",
                       0),
           MakeControl("static", Page::kNote, 5, 96, 247, 22, "", 0)}),
      ui::testing::MakePageTemplate(
          1025, 257, 131, "Create New Bucket",
          {MakeControl("static", Page::kHeading, 5, 3, 247, 14, "", 0),
           MakeControl("static", Page::kPicture, 5, 20, 110, 74, "", SS_BITMAP | SS_CENTERIMAGE),
           MakeControl("static", Page::kText, 120, 20, 132, 74,
                       "With the bucket tilt axis still level, tilt the bucket until the bucket tips are level.", 0),
           MakeControl("static", Page::kNote, 5, 96, 247, 22, "", 0)}),
      ui::testing::MakePageTemplate(
          1024, 257, 131, "Create New Bucket",
          {MakeControl("static", Page::kHeading, 5, 3, 247, 14, "", 0),
           MakeControl("static", Page::kLengthJKPicture, 5, 20, 110, 74, "", SS_BITMAP | SS_CENTERIMAGE),
           MakeControl("static", 1689, 120, 46, 52, 12, "Length J-K:", 0),
           MakeControl("edit", Page::kEditJK, 172, 44, 50, 14, "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL),
           MakeControl("static", Page::kUnitGJ, 225, 46, 27, 12, "", 0),
           MakeControl("static", Page::kNote, 5, 96, 247, 22, "", 0)}),
      ui::testing::MakePageTemplate(
          1029, 257, 131, "Create New Bucket",
          {MakeControl("static", Page::kHeading, 5, 3, 247, 14, "", 0),
           MakeControl("static", Page::kPicture, 5, 20, 110, 74, "", SS_BITMAP | SS_CENTERIMAGE),
           MakeControl("static", Page::kRaiseTipText, 120, 20, 132, 74, "Raise the left bucket tip %1 to %2.", 0),
           MakeControl("static", Page::kNote, 5, 96, 247, 22, "", 0)}),
      ui::testing::MakePageTemplate(
          1026, 257, 131, "Create New Bucket",
          {MakeControl("static", Page::kHeading, 5, 3, 247, 14, "", 0),
           MakeControl("static", Page::kFinishedText, 30, 22, 197, 86,
                       "%1 measure up is now complete.\n\nPlease check that both bucket tips are positioning correctly "
                       "when the bucket is in various different positions.",
                       0),
           MakeControl("static", Page::kNote, 5, 96, 247, 22, "", 0)}),
      ui::testing::MakePageTemplate(CSelectExcavatorBucketDialog::kDialogId, 257, 131, "Bucket Selection",
                                    {MakeControl("listbox", CSelectExcavatorBucketDialog::kList, 30, 6, 197, 118, "",
                                                 WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOTIFY)}),
      ui::testing::MakePageTemplate(CBucketFocusDialog::kDialogId, 257, 131, "Bucket Focus",
                                    {MakeControl("button", 239, 60, 10, 137, 100, "Bucket Focus", BS_GROUPBOX),
                                     MakeControl("listbox", CBucketFocusDialog::kList, 75, 28, 107, 72, "",
                                                 WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY)}),
      ui::testing::MakePageTemplate(
          CYF735FlashDataDownloadDialog::kDialogId, 257, 131, "YF735 Flash Data Download",
          {MakeControl("static", CYF735FlashDataDownloadDialog::kText, 5, 5, 247, 100, "", 0),
           MakeControl("static", CYF735FlashDataDownloadDialog::kStatus, 5, 110, 247, 14, "", 0)})};
}

// Keep one of these at a time, declared before the dialogs that use it: locals are destroyed in
// reverse order, so the dialogs then go first and the module is still current while they close.
class CBucketWizardResources {
 public:
  // Strings, templates and bitmaps go into a single module because only one is current at a time;
  // setting it replaces whichever module was current before. The strings and bitmaps are read
  // again for each object, so one object for a whole test is cheaper than one for each dialog.
  CBucketWizardResources() {
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(
        runscreen::testing::ReadProgramStrings(), BucketWizardTemplates(), runscreen::testing::ReadProgramBitmaps()));
  }
  // Sets null and does not bring back an earlier module, so a test that needs another one
  // afterwards has to set it itself.
  ~CBucketWizardResources() { host::SetCurrentResourceModule(nullptr); }
  // A copy would bring a second destructor, and the first of the two to run would clear the module
  // while the other object still lives. Deleting the copy operations also keeps the compiler from
  // adding moves, so the object stays bound to the scope that made it.
  CBucketWizardResources(const CBucketWizardResources&) = delete;
  CBucketWizardResources& operator=(const CBucketWizardResources&) = delete;
};

}  // namespace wizard::testing
