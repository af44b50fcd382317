#pragma once
// The program's answers to the 2D excavator profile dialogs: the active profile and bucket focus
// settings, the settings backup, and the profiles themselves: the guidance engine's 2D excavator
// profile with its file, edited through the drawn profile (points recorded at the bucket, split,
// moved and deleted) and drawn with the bucket.

#include <memory>
#include <string>

#include "SharedLib/ui/dialogs/ProfileModel.h"

class CRegistry;

// A new, empty profile of that name, as the dialogs get it.
std::shared_ptr<CProfileEditingModel> CreateProfileEditingModel(const std::string& name);
// The dialogs' control of that kind: the run screen's drawn profile view or description.
std::unique_ptr<CProfileDisplay> CreateProfileDisplay(CProfileDisplay::EKind kind);

// registry: read at each call (it is the application's for the whole run).
void RegisterProfileDialogServices(CRegistry* (*registry)());
