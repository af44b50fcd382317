/*
 * Guides the check of the lightbar wiring: the machine settings decide how many lightbars there
 * are and which layout they form, and the names, pictures and soft keys follow from that. The
 * facts are read once, handed to the constructor and then used both to fill the controls and to
 * act on the keys. Lighting a bar goes out as a simple UI event, while an inversion is stored in
 * the settings and announced as a configuration change. The test starts when the controls are
 * ready and ends on OK, on cancel or when the window is destroyed.
 */
#include "Kelvor/dialogs/setup/LightbarConnectionsDialog.h"

#include <string>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/LightbarModule.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "settings/schema/MachineSections.h"

namespace setup {

namespace {

const char* const kThreeLightbarText =
    "Connect one lightbar and disconnect the rest. Press 'Set'. The lightbar should light up in the pattern shown. "
    "If the lights are inverted, press 'Invert'.\n\nRepeat for the other two lightbars.";
const char* const kTwoLightbarText =
    "Connect one lightbar and disconnect the other (if present). Press 'Set'. The lightbar should light up in the "
    "pattern shown. If the lights are inverted, press 'Invert'.\n\nRepeat for the other lightbar (if present).";

}  // namespace

// Derives the count and the layout separately. A horizontal bar with two vertical ones on a
// machine that is not an excavator gives three lightbars and leaves the layout at its default;
// with one vertical bar the count flag stays false and the layout becomes vertical and horizontal.
SLightbarConnectionsFacts ReadLightbarConnectionsFacts() {
  const SLightbarMachine machine = ReadLightbarMachine();
  SLightbarConnectionsFacts facts;
  // The module makes a horizontal lightbar and, beside the first vertical one, a forward/back
  // one on excavators or a second vertical one where both sides are sensed.
  facts.m_bThreeLightbars =
      machine.m_bHorizontalLightbar && (machine.m_bExcavatorKind || machine.m_bTwoVerticalLightbars);
  // The excavator kind is tested first, so the laser catcher setting matters only there.
  if (machine.m_bExcavatorKind)
    facts.m_eLayout = machine.m_facts.m_bLaserCatcherEnabled ? ELightbarLayout::eExcavatorWithLaserStrike
                                                             : ELightbarLayout::eExcavator;
  else if (machine.m_bHorizontalLightbar && !machine.m_bTwoVerticalLightbars)
    facts.m_eLayout = ELightbarLayout::eVerticalAndHorizontal;
  return facts;
}

CLightbarConnectionsDialog::CLightbarConnectionsDialog(CWnd* parent, SLightbarConnectionsFacts facts)
    : CWindowsMessageHandlerAdapter(kDialogId, parent), m_facts(facts) {}

CLightbarConnectionsDialog::~CLightbarConnectionsDialog() {
  // The dialog owns the bitmaps it loaded; the picture controls only borrow them through
  // STM_SETIMAGE, so they are released here.
  for (HBITMAP picture : m_ahPictures)
    if (picture) ::DeleteObject(picture);
}

void CLightbarConnectionsDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter::OnAfterInit();
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons()) {
    auto caption = [keys](int index, const char* text) {
      if (auto key = keys->GetButton(index)) key->SetCaption(std::string(text), 0);
    };
    caption(0, "Set A");
    caption(1, "Invert A");
    // With three lightbars B sits on keys 2 and 3 and C on 4 and 5. With two, B is shown on keys 4
    // and 5, and keys 2 and 3 get no caption.
    if (m_facts.m_bThreeLightbars) {
      caption(2, "Set B");
      caption(3, "Invert B");
      if (m_facts.m_eLayout != ELightbarLayout::eVerticalAndHorizontal) {
        caption(4, "Set C");
        caption(5, "Invert C");
      }
    } else {
      caption(4, "Set B");
      caption(5, "Invert B");
    }
  }
  const struct {
    int control;
    UINT bitmap;
  } pictures[3] = {{kTopPicture, 414}, {kLeftPicture, 412}, {kRightPicture, 415}};
  for (int i = 0; i < 3; ++i) {
    // A handle already held is reused, so running this again would not leak the earlier bitmap.
    if (!m_ahPictures[i]) m_ahPictures[i] = LoadBitmapResource(pictures[i].bitmap);
    if (m_ahPictures[i])
      SendDlgItemMessage(pictures[i].control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_ahPictures[i]));
  }
  auto hide = [this](int id) {
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
  };
  if (!m_facts.m_bThreeLightbars) {
    hide(kTopPicture);
    hide(kMiddleName);
  }
  // The three-lightbar text is the default; the cases below replace it where two bars are
  // described.
  SetDlgItemText(kInstructions, kThreeLightbarText);
  switch (m_facts.m_eLayout) {
    case ELightbarLayout::eExcavatorWithLaserStrike:
      SetDlgItemText(kInstructions, kTwoLightbarText);
      SetDlgItemText(kFirstName, "A) Cut/Fill");
      SetDlgItemText(kLastName, "B) Laser Strike");
      break;
    case ELightbarLayout::eExcavator:
      SetDlgItemText(kFirstName, "A) Cut/Fill");
      SetDlgItemText(kLastName, "C) Forward/Back");
      SetDlgItemText(kMiddleName, "B) Left/Right");
      break;
    case ELightbarLayout::eVerticalAndHorizontal:
      hide(kRightPicture);
      hide(kLastName);
      SetDlgItemText(kInstructions, kTwoLightbarText);
      SetDlgItemText(kFirstName, "A) Vertical");
      SetDlgItemText(kMiddleName, "B) Horizontal");
      break;
    case ELightbarLayout::eLeftCenterRight:
      SetDlgItemText(kFirstName, "A) Left");
      SetDlgItemText(kLastName, "C) Right");
      if (m_facts.m_bThreeLightbars) {
        SetDlgItemText(kMiddleName, "B) Center");
      } else {
        SetDlgItemText(kInstructions, kTwoLightbarText);
        SetDlgItemText(kLastName, "B) Right");
      }
      break;
  }
  // Comes last, so the test begins with the names and pictures already in place.
  PublishSimpleUIEvent(kTestStartEvent, 0);
}

// Repeats the end event for a window destroyed without OK or cancel. After one of those keys it
// can go out a second time, so receivers must accept a repeat.
void CLightbarConnectionsDialog::OnBeforeDestroy() {
  PublishSimpleUIEvent(kTestEndEvent, 0);
  CWindowsMessageHandlerAdapter::OnBeforeDestroy();
}

// The new value is written before the change is announced, so a receiver that reads the setting
// again finds the flipped one. Pressing the key twice restores the first state.
void CLightbarConnectionsDialog::Toggle(const CRegEntryID& entry) {
  WriteBool(ESection::eMachineApplication, entry, !ReadBool(ESection::eMachineApplication, entry));
  PublishConfigurationChange(kInversionChange, 0);
}

void CLightbarConnectionsDialog::SoftkeyReleased(int index) {
  // The keys act by their position, whatever the layout shows on them.
  switch (index) {
    case 0: PublishSimpleUIEvent(kLightOneEvent, kAddressA); break;
    case 1: Toggle(regid::MachineApplication::LeftInverted); break;
    case 2:
      // Keys 2 and 3 belong to the middle lightbar and do nothing when there are only two.
      if (m_facts.m_bThreeLightbars) PublishSimpleUIEvent(kLightOneEvent, kAddressB);
      break;
    case 3:
      if (m_facts.m_bThreeLightbars) Toggle(regid::MachineApplication::HorizontalInverted);
      break;
    case 4: PublishSimpleUIEvent(kLightOneEvent, kAddressC); break;
    case 5: {
      // The last bar is the forward/back one on excavators and the right one elsewhere, and each
      // has its own inversion setting.
      const bool excavator = m_facts.m_eLayout == ELightbarLayout::eExcavator ||
                             m_facts.m_eLayout == ELightbarLayout::eExcavatorWithLaserStrike;
      Toggle(excavator ? regid::MachineApplication::ForwardBackInverted : regid::MachineApplication::RightInverted);
      break;
    }
    default: break;
  }
}

// The test is ended before the base class handles OK and closes the dialog.
void CLightbarConnectionsDialog::OnOK() {
  PublishSimpleUIEvent(kTestEndEvent, 0);
  CWindowsMessageHandlerAdapter::OnOK();
}

void CLightbarConnectionsDialog::OnCancel() {
  PublishSimpleUIEvent(kTestEndEvent, 0);
  CWindowsMessageHandlerAdapter::OnCancel();
}

}  // namespace setup
