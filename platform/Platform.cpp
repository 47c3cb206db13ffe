/*
 * Thin wrappers over the POSIX loader and file calls: the path of this module, a fixed or
 * home-based folder, stat checks, and dlopen and dlsym with the loader's last error.
 */
#include "platform/Platform.h"

#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>

namespace platform
{
std::string currentModulePath()
{
    Dl_info info {};
    // Asking the loader about this function's own address names the file that holds this code, not
    // the host executable.
    if (dladdr (reinterpret_cast<void*> (&currentModulePath), &info) == 0 || info.dli_fname == nullptr)
        return {};

    std::string path = info.dli_fname;
    // Symbolic links are resolved here; if realpath fails, the loader's name is kept as given.
    if (char* resolved = realpath (path.c_str(), nullptr))
    {
        path = resolved;
        std::free (resolved);
    }
    return path;
}

std::string machineDataFolder()
{
    return "/usr/local/share";
}

std::string userDocumentsFolder()
{
    const char* home = std::getenv ("HOME");
    if (home == nullptr || *home == 0)
        return {};
    const std::string documents = std::string (home) + "/Documents";
    return isDirectory (documents) ? documents : std::string (home);
}

bool isDirectory (const std::string& path)
{
    struct stat st {};
    return ! path.empty() && stat (path.c_str(), &st) == 0 && S_ISDIR (st.st_mode);
}

bool exists (const std::string& path)
{
    struct stat st {};
    return ! path.empty() && stat (path.c_str(), &st) == 0;
}

void* loadLibrary (const std::string& pathOrName)
{
    // RTLD_NOW resolves every symbol at load, so a library with unresolved dependencies fails here
    // rather than at its first call.
    return pathOrName.empty() ? nullptr : dlopen (pathOrName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* findSymbol (void* library, const char* name)
{
    return library != nullptr ? dlsym (library, name) : nullptr;
}

std::string lastLoadError()
{
    // dlerror reports the last error and clears it, so a second call in a row returns empty.
    const char* error = dlerror();
    return error != nullptr ? error : "";
}
} // namespace platform
