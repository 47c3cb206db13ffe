#include "platform/RuntimeLibrary.h"

#include "platform/Platform.h"

namespace platform
{
std::string moduleDirectory()
{
    const std::string path = currentModulePath();
    const auto separator = path.find_last_of ('/');
    if (separator == std::string::npos)
        return {};
    return path.substr (0, separator);
}

void* loadInferenceRuntime()
{
    static void* const library = []() -> void*
    {
        // The copy shipped beside the instrument wins over whatever the system has installed.
        const std::string directory = moduleDirectory();
        if (! directory.empty())
            if (void* beside = loadLibrary (directory + "/" + inferenceRuntimeName))
                return beside;
        return loadLibrary (inferenceRuntimeName);
    }();
    return library;
}
} // namespace platform
