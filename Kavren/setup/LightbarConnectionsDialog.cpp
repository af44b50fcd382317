/*
 * Builds a dialog whose two working softkeys act at once, one by publishing an event and the other
 * by writing a settings key, without waiting for OK. OnAfterInit fills the picture controls and
 * publishes the opening event, and both closing handlers publish the closing event before the base
 * class ends the dialog. The bitmaps belong to the dialog until its destructor deletes them.
 */
#include "Kavren/setup/LightbarConnectionsDialog.h"

#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/SetupCommon.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/entries/SetControlText.h"

namespace setup {

namespace {

constexpr int kAssignAddress = 10, kDialogOpened = 11, kDialogClosed = 12;
constexpr int kLightbarInversionChanged = 13;

}  // namespace

CSetAddressSoftkey::CSetAddressSoftkey(unsigned int address)
    : UI::CSoftkeyEntry(Text(20611), 0, 0), m_nAddress(address) {}

void CSetAddressSoftkey::Released(CWnd&) { PublishSimpleUIEvent(kAssignAddress, m_nAddress); }

CInvertBoolSoftkey::CInvertBoolSoftkey(store::CKeyID<int> key) : UI::CSoftkeyEntry(Text(20612), 0, 0), m_key(key) {}

void CInvertBoolSoftkey::Released(CWnd&) {
  // Whatever is not 0 or below wraps to 0: 0 gives 1, while 1 gives 2 and is stored as 0.
  const int next = m_key.GetValue() + 1;
  {
    // The inner block ends the change set before the announcement, so listeners are told after it
    // is finished.
    store::CChangeSet changes;
    m_key.SetValue(next > 1 ? 0 : next, &changes);
  }
  PublishConfigurationChange(kLightbarInversionChanged, 0);
}

CLightbarConnectionsDialog::CLightbarConnectionsDialog() : UI::CStandaloneDialog(kDialogId) {
  AddEntry(std::make_unique<UI::CSetControlText>(362, Text(1787)));
  for (int control : {317, 357, 319, 173, 174}) AddEntry(std::make_unique<UI::CHideControl>(control));
  AddBlankSoftkeys(2);
  AddSoftkey(std::make_unique<CSetAddressSoftkey>(kCentreAddress));
  AddSoftkey(std::make_unique<CInvertBoolSoftkey>(kavren::GetPavingKeys().LightbarCentreInverted));
  AddBlankSoftkeys(2);
}

CLightbarConnectionsDialog::~CLightbarConnectionsDialog() {
  for (HBITMAP picture : m_ahPictures)
    if (picture) ::DeleteObject(picture);
}

void CLightbarConnectionsDialog::OnAfterInit() {
  UI::CStandaloneDialog::OnAfterInit();
  static constexpr struct {
    int control;
    UINT bitmap;
  } kPictures[3] = {{948, 414}, {173, 412}, {174, 415}};
  for (size_t i = 0; i < 3; ++i) {
    // A handle already loaded is kept, so a repeated initialisation does not leak a bitmap.
    if (!m_ahPictures[i]) m_ahPictures[i] = LoadBitmapResource(kPictures[i].bitmap);
    if (m_ahPictures[i])
      SendDlgItemMessage(kPictures[i].control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_ahPictures[i]));
  }
  PublishSimpleUIEvent(kDialogOpened, 0);
}

void CLightbarConnectionsDialog::OnOK() {
  PublishSimpleUIEvent(kDialogClosed, 0);
  UI::CStandaloneDialog::OnOK();
}

void CLightbarConnectionsDialog::OnCancel() {
  PublishSimpleUIEvent(kDialogClosed, 0);
  UI::CStandaloneDialog::OnCancel();
}

}  // namespace setup
