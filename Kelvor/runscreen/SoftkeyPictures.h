#pragma once
// The pictures of the run screen's soft keys and the small tables beside them. Control box type 1
// shows its soft keys as text; types 2 and 3 show pictures, each from its own set. The soft-key
// picture table turns a generic picture identifier into the picture of the fitted control box and
// the machine kind (0: no picture, the key shows its text); an identifier without an entry stands
// for itself. The table is built once at start-up (RegisterSoftkeyPictures) and only read after.

#include <cstdint>
#include <functional>
#include <string>

class CQM_FlashingMessageWindow;

// What the picture choice depends on, read at every lookup.
struct SPictureContext {
  int m_nControlBoxType = 1;
  int m_nMachineType = 0;
  int m_nMethod = 0;      // vertical guidance method
  int m_nLeftSource = 0;  // 0 none, 1 cross slope, 2 3D, 3 laser, 4 sonic
  int m_nRightSource = 0;
};

// The source of the context. The default, the program's, reads the control box, the machine
// object and the vertical guidance settings; tests give fixed contexts.
void SetPictureContextSource(std::function<SPictureContext()> source);
SPictureContext GetPictureContext();

void RegisterSoftkeyPictures();
uint32_t ResolveSoftkeyPicture(uint32_t id);
// The sensor-combination picture (entry 5523) for a triple on a control box type.
uint32_t GetSensorComboPicture(int controlBoxType, int method, int left, int right);

uint32_t GetCrossSlopePictureId(double value, bool isSigned);
uint32_t SelectPictureForKind(int kind);
uint32_t GetLevelPictureId(double first, double second);

// The valid 2D sensor combinations of methods 7 to 11 (left source, right source).
bool IsSensorComboValid(int left, int right, int method);

// The flashing messages 1 to 140.
struct CFlashingMessageRecord {
  uint32_t m_nReserved;
  const char* m_pszKey;  // the program's internal name of the message
  uint32_t m_nId;
  uint32_t m_nStringId;  // the text shown (0: none)
  uint32_t m_nExtraId;
};
const CFlashingMessageRecord* FindFlashingMessage(uint32_t id);
size_t GetFlashingMessageCount();
// The resource text shown for the identifier on the machine (mills name the horizontal axis for
// 38, 39 and 113); identifier 140 shows the caller's text. False for an unknown identifier.
bool GetFlashingMessageText(uint32_t id, int machineType, const std::string& callerText, std::string* text,
                            uint32_t* extraId);
// Puts the message into the window; the window's answer (true when it replaced a message).
bool SetFlashingMessage(CQM_FlashingMessageWindow* window, uint32_t id, const std::string& text);
// The key text, or the unknown-identifier text (which is also logged).
std::string FlashingStringIdToString(uint32_t id);

// Forgets the registrations (tests).
void ResetSoftkeyPicturesForTest();
