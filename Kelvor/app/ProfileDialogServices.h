#pragma once
// The program's answers to the 2D excavator profile dialogs: the active profile and bucket focus
// settings, the settings backup, and the profiles themselves: the guidance engine's 2D excavator
// profile with its file. Of the editing, a profile can be stepped through and mirrored; recording
// points with the bucket, moving and deleting them, and drawing the profile are not built yet.

#include <memory>
#include <string>

class CProfileEditingModel;
class CRegistry;

// A new, empty profile of that name, as the dialogs get it.
std::shared_ptr<CProfileEditingModel> CreateProfileEditingModel(const std::string& name);

// registry: read at each call (it is the application's for the whole run).
void RegisterProfileDialogServices(CRegistry* (*registry)());
