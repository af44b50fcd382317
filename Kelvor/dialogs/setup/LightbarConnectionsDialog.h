#pragma once
// "Lightbar Connections": the operator connects one external lightbar at a time, lights it at its
// position ("Set": the lightbar module shows that position's test pattern) and turns it over
// ("Invert": the position's inversion setting, announced as configuration change 13 so that the
// module reads it again). The lightbars are in their connection test while the dialog is open.
// UI thread only.
//
// The paving program's dialog of the same name (Kavren/setup/LightbarConnectionsDialog.h) serves
// one centre lightbar by its bus address and speaks other simple UI events (10 to 12); this one
// serves up to three lightbars by position, with texts by machine layout (events 11 to 13).

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "settings/RegKey.h"

namespace setup {

// How the machine's lightbars are laid out, which decides the dialog's texts.
enum class ELightbarLayout {
  eLeftCenterRight,
  eExcavator,                 // cut/fill, left/right, forward/back
  eExcavatorWithLaserStrike,  // the second lightbar shows the laser strike
  eVerticalAndHorizontal,
};
struct SLightbarConnectionsFacts {
  bool m_bThreeLightbars = false;
  ELightbarLayout m_eLayout = ELightbarLayout::eLeftCenterRight;
};
// The machine's lightbars as the lightbar module makes them.
SLightbarConnectionsFacts ReadLightbarConnectionsFacts();

class CLightbarConnectionsDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 39;
  static constexpr int kTopPicture = 948;
  static constexpr int kLeftPicture = 173;
  static constexpr int kRightPicture = 174;
  static constexpr int kInstructions = 362;
  static constexpr int kFirstName = 317;
  static constexpr int kMiddleName = 357;
  static constexpr int kLastName = 319;
  static constexpr unsigned int kLightOneEvent = 11;
  static constexpr unsigned int kTestStartEvent = 12;
  static constexpr unsigned int kTestEndEvent = 13;
  static constexpr unsigned int kAddressA = 33;
  static constexpr unsigned int kAddressB = 34;
  static constexpr unsigned int kAddressC = 35;
  static constexpr int kInversionChange = 13;

  explicit CLightbarConnectionsDialog(CWnd* parent, SLightbarConnectionsFacts facts = ReadLightbarConnectionsFacts());

  ~CLightbarConnectionsDialog() override;

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void Toggle(const CRegEntryID& entry);

  SLightbarConnectionsFacts m_facts;
  HBITMAP m_ahPictures[3] = {};
};

}  // namespace setup
