#pragma once
// Finding the inference runtime, which the instrument binds at run time instead of linking it.

#include <string>

namespace platform
{
// File name of the inference runtime library on this system.
inline constexpr const char* inferenceRuntimeName = "libonnxruntime.so.1";

// Folder of the file (executable or shared library) that holds this code, without a trailing
// separator; empty when it is unknown or the path has no separator.
std::string moduleDirectory();

// Loads the inference runtime once per process (safe against concurrent first use) and keeps it
// loaded: first the file beside this module, then the plain name through the system's library search.
// Returns the library handle, or null when neither was found; later calls return the same result.
void* loadInferenceRuntime();

// Why loadInferenceRuntime found nothing, in the system loader's words (for the copy beside this module
// when that file exists, else for the search by name); empty when the runtime was loaded.
std::string inferenceRuntimeLoadError();
} // namespace platform
