/*
 * Finds the inference runtime by trying the copy in this module's folder first, then the system
 * search by name. The handle and the loader's error are kept in a function-local static that is
 * built on first use.
 */
#include "platform/RuntimeLibrary.h"

#include "platform/Platform.h"

namespace platform
{
std::string moduleDirectory()
{
    const std::string path = currentModulePath();
    // For /a/b/lib.so the result is /a/b; a path with no slash yields empty.
    const auto separator = path.find_last_of ('/');
    if (separator == std::string::npos)
        return {};
    return path.substr (0, separator);
}

namespace
{
struct LoadedRuntime
{
    void* library = nullptr;
    std::string error;
};

const LoadedRuntime& loadedRuntime()
{
    static const LoadedRuntime runtime = []
    {
        LoadedRuntime r;
        // The copy shipped beside the instrument wins over whatever the system has installed.
        const std::string directory = moduleDirectory();
        const std::string beside = directory.empty() ? std::string() : directory + "/" + inferenceRuntimeName;
        if (! beside.empty())
        {
            r.library = loadLibrary (beside);
            if (r.library != nullptr)
                return r;
            r.error = lastLoadError();
        }
        r.library = loadLibrary (inferenceRuntimeName);
        // When the file beside this module exists but failed to load, its error is kept, since it
        // explains more than the failed search by name.
        if (r.library == nullptr && (beside.empty() || ! exists (beside)))
            r.error = lastLoadError();
        if (r.library != nullptr)
            r.error.clear();
        return r;
    }();
    return runtime;
}
} // namespace

void* loadInferenceRuntime()
{
    return loadedRuntime().library;
}

std::string inferenceRuntimeLoadError()
{
    return loadedRuntime().error;
}
} // namespace platform
