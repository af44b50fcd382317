#pragma once
// Small operations that several subsystems of the grade program call: a folder test, narrow text
// from the program's text, text in a code page for narrow-text readers, the favourite modes, the
// recorded-point prompt and the mast terrain recording test. None keeps state beyond what is
// listed: the favourite mode list and the operator-option test that the options list registers.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// True when the path exists and is a folder (false for a file of that name).
bool DirectoryExists(const std::string& path);

// The program's text is UTF-8 already: the result is the same bytes.
std::string NarrowStringFromWide(const std::string& text);

// Code pages WideToAnsiBuffer knows: UTF-8 and the Windows Latin code page 1252 (the narrow
// readers' default).
constexpr unsigned int kCodePageUTF8 = 65001;
constexpr unsigned int kCodePageLatin1 = 1252;
// Null when either pointer is null; otherwise clears the buffer and writes the text in the code
// page with its terminating zero. Null when it does not fit, a character has no form in the code
// page (no default character is used) or the code page is unknown.
char* WideToAnsiBuffer(char* buffer, const char* text, size_t bufferSize, unsigned int codePage);

// The favourite modes dialog; its result (1 OK), the chosen value in *selected on OK. The program
// registers the dialog; without one the call is logged and answers Cancel.
int RunModeFavouritesDialog(int* selected);
void SetModeFavouritesDialogRunner(std::function<int(int* selected)> runner);
// The modes the mode soft key leaves out, as "FavouriteModeList" stores them: little-endian
// 32-bit words, the format tag 269 first, then the excluded system type codes. Any other blob
// (a part word, another tag, nothing after the tag) excludes nothing.
constexpr uint32_t kModeFavouritesTag = 269;
std::vector<uint32_t> ParseModeFavourites(const uint8_t* data, size_t size);
// Reloads the excluded modes from the settings (nothing when "SupportFavouriteVGMethods" is
// clear) and returns the process-wide list. UI thread.
const std::vector<uint32_t>& LoadModeFavourites();
// Makes the list the process-wide one and, when "SupportFavouriteVGMethods" is set, stores it
// with its tag. UI thread.
void SaveModeFavourites(const std::vector<uint32_t>& excluded);

// The point recording's one-shot request to prompt for the next recorded point.
struct CRecordedPointPrompt {
  bool m_bPromptRequested = false;
};
// A pending request is taken (cleared) and answers true; otherwise RecordedPointsAlwaysPrompt.
bool ShouldPromptForRecordedPoint(CRecordedPointPrompt& prompt);

// The operator options list's enabled test, registered by the list; none: every option off.
void SetOperatorOptionEnabledTest(std::function<bool(int option)> test);
bool IsOperatorOptionOn(int option);

// A 3D mast, operator option 210 enabled, TerrainRecordingMode 8 and the navigation Model not 0.
bool IsMastTerrainRecordingActive();
