#pragma once
// What the instrument needs of the operating system, behind plain functions.

#include <string>

namespace platform
{
// Absolute path of the file (executable or shared library) that holds this code; empty if unknown.
std::string currentModulePath();

// The machine-wide folder for application data ("/usr/local/share" here); empty if unknown.
std::string machineDataFolder();

// The user's documents folder (XDG documents folder, else the home folder); empty if unknown.
std::string userDocumentsFolder();

bool isDirectory (const std::string& path);
bool exists (const std::string& path);

// A loaded shared library; null when loading failed.
void* loadLibrary (const std::string& pathOrName);
void* findSymbol (void* library, const char* name);
std::string lastLoadError();
} // namespace platform
