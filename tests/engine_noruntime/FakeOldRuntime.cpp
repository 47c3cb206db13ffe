// Stands in for an inference runtime too old for the API version the instrument asks for: its entry
// point works, but it hands out no function table. It records what it was asked for.

#include <onnxruntime_c_api.h>

extern "C"
{
__attribute__ ((visibility ("default"))) int fakeRuntimeApiRequests = 0;
__attribute__ ((visibility ("default"))) uint32_t fakeRuntimeLastRequestedVersion = 0;
}

namespace
{
const OrtApi* ORT_API_CALL getApi (uint32_t version) NO_EXCEPTION
{
    ++fakeRuntimeApiRequests;
    fakeRuntimeLastRequestedVersion = version;
    return nullptr;
}

const char* ORT_API_CALL getVersionString() NO_EXCEPTION
{
    return "1.6.0";
}

const OrtApiBase apiBase { getApi, getVersionString };
} // namespace

extern "C" __attribute__ ((visibility ("default"))) const OrtApiBase* ORT_API_CALL OrtGetApiBase() NO_EXCEPTION
{
    return &apiBase;
}
