#pragma once
// The program's fonts, bitmaps and image lists. Every window draws text with a font of one table
// of 41 fonts, each made from a font specification "face:height:weight:italic:charset" (such as
// "Tahoma:11:0:0:0") that the language resources give, so that a language replaces every font at
// once; index 41 stands for no font of the table. Also the two display scale factors that grow
// pixel measures made for the small screens on the large one, and the bitmap helpers.

#include <string>
#include <utility>
#include <vector>

#include "host/gdi/Gdi.h"
#include "host/mfc/Ctrls.h"
#include "host/mfc/GdiObject.h"

constexpr int kFontSlotCount = 41;
// The program's large font, for dialog headings and texts shown large.
constexpr int kLargeFontSlot = 11;

// The font in a slot; null for an empty slot or a slot number outside the table.
HFONT GetFontSlot(int slot);
// Clears the record and reads the five fields; true only when all five were read. A face of 32
// characters or more (the record holds 31 and its terminator) is refused with a warning: the
// specifications come from language packages.
bool ParseFontSpec(const char* spec, LOGFONT* font);
// Parses; any non-zero weight is bold (700) and the height a character height. Whether a font
// was attached to the object (whatever it held before is deleted).
bool CreateFontFromSpec(const char* spec, CFont* font);
// Deletes the font at the index and creates it anew. False, with the error trace
// "Fontspec "<spec>" not understood, or font creation failed", when the text cannot be used (the
// entry is then empty) or the index is outside the table.
bool SetFontFromSpec(int slot, const char* fontText);
// "face:height:weight:italic:charset" of a record, the height as stored.
std::string FormatFontSpec(const LOGFONT& font);
// The first table index holding the font; 41 when none does.
int FindFontIndex(HFONT font);
// The rounded average width of a letter in the window's font; 0 without a font or a DC.
int GetAverageCharWidth(HWND window);
// (4 x pixels - 2) / width; 0 for a width that is not positive.
int PixelsToDialogUnits(int pixels, int averageCharWidth);
// value x factor / 1.1, rounded; the factors are 1.8 across and 2.0 down on control box type 3,
// 1.1 (no change) on the others.
int ScaleByHorizontalFactor(int value);
int ScaleByVerticalFactor(int value);
// Deletes every slot's font.
void DeleteFontSlots();

// A bitmap resource of the current resource module (null when missing), and its size when asked.
HBITMAP LoadBitmapWithSize(UINT id, int* width = nullptr, int* height = nullptr);
HBITMAP LoadBitmapResource(UINT id);

// A bitmap that remembers its resource id.
class CQM_Bitmap : public CBitmap {
 public:
  BOOL LoadBitmapById(UINT id);
  UINT GetResourceId() const { return m_nResourceId; }

 private:
  UINT m_nResourceId = 0;
};

// Loads the bitmap into the object and hands it to the static control as its image; the image
// the control gives back is deleted unless it is the one just set.
void SetStaticBitmap(CStatic* control, UINT id, CQM_Bitmap* bitmap);

class CQM_ImageList : public CImageList {
 public:
  // Images imageWidth wide cut from the bitmap strip, transparent where the mask colour is.
  BOOL Load(UINT bitmapId, int imageWidth, int growCount, COLORREF mask);
  // Appends the images of another strip with the remembered mask colour; false when the bitmap
  // resource does not exist.
  bool AddBitmap(UINT bitmapId);

  UINT m_nBitmapId = 0;
  int m_nImageWidth = 0;
  int m_nGrowCount = 0;
  COLORREF m_crMask = 0;
};

// (string resource id of a specification text, font slot) pairs, in creation order.
using FontTable = std::vector<std::pair<UINT, int>>;

class CResourceLookupBase {
 public:
  virtual ~CResourceLookupBase() = default;
  // The text of a string resource; the base reads the program's current resource module.
  virtual std::string LookupString(UINT id);
  // Creates every font of the table; a text that cannot be used is traced and the next font made.
  void CreateFonts(const FontTable& table);
  // The same over the fitted display type's font table.
  void CreateFonts();
};

// How many times the font table has been made (CreateFonts): whoever sizes fonts of its own into
// the table's slots makes them again when this changes.
unsigned GetFontTableGeneration();

// A period measured on the program tick; the owner asks whether it has run out and restarts it.
class CQM_PeriodicTrigger {
 public:
  explicit CQM_PeriodicTrigger(LONG periodMs);
  virtual ~CQM_PeriodicTrigger() = default;
  bool Restart();
  bool HasElapsed() const;

  LONG m_lPeriod;
  DWORD m_dwLastTick = 0;
};

// True when the path names a file (not a folder).
bool FileExists(const char* path);
