#include "engine/analysis/ModelRunner.h"

#include "engine/analysis/ModelInputs.h"
#include "platform/Platform.h"
#include "platform/RuntimeLibrary.h"

#include <onnxruntime_c_api.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace qmx
{
namespace
{
    constexpr int condSize = 3;
    constexpr float quantStep = 1.0f / 255.0f; // the network reads its pictures in 8-bit steps
    const char* const logIdentifier = "OrvantaTessarin";
    // The function table is asked for at this version. The runtime's C API only ever appends to the
    // table, so the older header this is built against describes a valid prefix of it.
    constexpr uint32_t requestedApiVersion = 28;
    static_assert (ORT_API_VERSION <= requestedApiVersion, "the header must not be newer than the requested table");

    // The runtime library and its function table, looked up once per process. A library that is
    // missing, lacks the entry point or is too old for the requested API version leaves api null,
    // and nothing is ever called through it.
    struct Runtime
    {
        const OrtApi* api = nullptr;
        std::string problem; // why api is null
    };

    const Runtime& runtime()
    {
        static const Runtime shared = []
        {
            Runtime r;
            const std::string name = platform::inferenceRuntimeName;
            void* library = platform::loadInferenceRuntime();
            if (library == nullptr)
            {
                const std::string reason = platform::inferenceRuntimeLoadError();
                r.problem = name + " liegt nicht neben dem Plugin" + (reason.empty() ? "" : " (" + reason + ")");
                return r;
            }

            using GetApiBase = const OrtApiBase* (ORT_API_CALL*) ();
            const auto getApiBase = reinterpret_cast<GetApiBase> (platform::findSymbol (library, "OrtGetApiBase"));
            const OrtApiBase* base = getApiBase != nullptr ? getApiBase() : nullptr;
            if (base == nullptr || base->GetApi == nullptr)
            {
                r.problem = name + " ist unbrauchbar: der Einstiegspunkt OrtGetApiBase fehlt";
                return r;
            }

            r.api = base->GetApi (requestedApiVersion);
            if (r.api == nullptr)
            {
                const char* version = base->GetVersionString != nullptr ? base->GetVersionString() : nullptr;
                r.problem = name + " ist zu alt (Version " + (version != nullptr ? version : "unbekannt")
                          + "): API-Version " + std::to_string (requestedApiVersion) + " wird nicht unterstuetzt";
            }
            return r;
        }();
        return shared;
    }

    // Only ever called for objects that the runtime created, so the table exists.
    const OrtApi& api()
    {
        return *runtime().api;
    }

    void release (OrtEnv* p) { api().ReleaseEnv (p); }
    void release (OrtSession* p) { api().ReleaseSession (p); }
    void release (OrtSessionOptions* p) { api().ReleaseSessionOptions (p); }
    void release (OrtMemoryInfo* p) { api().ReleaseMemoryInfo (p); }
    void release (OrtValue* p) { api().ReleaseValue (p); }
    void release (OrtTensorTypeAndShapeInfo* p) { api().ReleaseTensorTypeAndShapeInfo (p); }
    void release (OrtStatus* p) { api().ReleaseStatus (p); }

    struct Releaser
    {
        template <typename T>
        void operator() (T* p) const
        {
            if (p != nullptr)
                release (p);
        }
    };

    // Every runtime object is owned by one of these, so it is released on every path out.
    template <typename T>
    using Owned = std::unique_ptr<T, Releaser>;

    // A runtime error status, carrying the runtime's message.
    struct RuntimeError : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    void check (OrtStatus* status)
    {
        const Owned<OrtStatus> owned (status);
        if (owned != nullptr)
        {
            const char* message = api().GetErrorMessage (owned.get());
            throw RuntimeError (message != nullptr ? message : "");
        }
    }

    // Calls a runtime function that creates an object through its last argument; owns what it made.
    template <typename T, typename Call>
    Owned<T> create (Call&& call)
    {
        T* raw = nullptr;
        OrtStatus* status = call (&raw);
        Owned<T> owned (raw);
        check (status);
        return owned;
    }

    // Element count of an output, which must be a tensor of 32-bit floats: anything else would be read
    // with the wrong element size.
    size_t floatCount (const OrtValue* value, const char* name)
    {
        if (value == nullptr)
            throw RuntimeError (std::string ("Ausgabe \"") + name + "\" fehlt");

        const auto info = create<OrtTensorTypeAndShapeInfo> ([&] (OrtTensorTypeAndShapeInfo** out)
                                                             { return api().GetTensorTypeAndShape (value, out); });
        ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
        check (api().GetTensorElementType (info.get(), &type));
        if (type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)
            throw RuntimeError (std::string ("Ausgabe \"") + name + "\" liefert keine 32-Bit-Gleitkommawerte (Elementtyp "
                                + std::to_string (int (type)) + ")");
        size_t count = 0;
        check (api().GetTensorShapeElementCount (info.get(), &count));
        return count;
    }

    const float* floatData (OrtValue* value)
    {
        void* data = nullptr;
        check (api().GetTensorMutableData (value, &data));
        return static_cast<const float*> (data);
    }

    // Nearest multiple of 1/255 for x in [0, 1]; NaN becomes 0.
    float quantise (float x)
    {
        float v = x * 255.0f + 0.5f;
        v = v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f;
        return std::floor (v) * quantStep;
    }

    // A score beats another when it is strictly greater, or real where the other is NaN, so a NaN
    // score never wins, not even in the first place of its block.
    bool beats (float a, float b)
    {
        return a > b || (std::isnan (b) && ! std::isnan (a));
    }

    struct Block
    {
        int offset = 0;
        int count = 0;
    };

    Block blockOf (DParam d)
    {
        const int index = int (d);
        Block block;
        if (index < 0 || index >= numDiscrete)
            return block;
        for (int i = 0; i < index; ++i)
            block.offset += discreteParams[size_t (i)].count;
        block.count = discreteParams[size_t (index)].count;
        return block;
    }

    int bestClass (const float* scores, int count)
    {
        int best = 0;
        for (int i = 1; i < count; ++i)
            if (beats (scores[i], scores[best]))
                best = i;
        return best;
    }
} // namespace

struct ModelRunner::Impl
{
    // Declared in the reverse of the release order: buffers, memory description, session, environment.
    Owned<OrtEnv> env;
    Owned<OrtSession> session;
    Owned<OrtMemoryInfo> memoryInfo;
    std::vector<float> melInput = std::vector<float> (melPictureSize, 0.0f);
    std::vector<float> rmsInput = std::vector<float> (melFrames, 0.0f);
    std::vector<float> condInput = std::vector<float> (condSize, 0.0f);
    std::array<float, numClassesTotal> logits {};
};

ModelRunner::ModelRunner()
    : impl (std::make_unique<Impl>())
{
}

ModelRunner::~ModelRunner() = default;

bool ModelRunner::load (const std::string& path, std::string& error)
{
    const Runtime& rt = runtime();
    if (rt.api == nullptr)
    {
        error = rt.problem;
        return false;
    }

    try
    {
        const OrtApi& ort = *rt.api;
        Impl& m = *impl;
        if (m.env == nullptr)
            m.env = create<OrtEnv> ([&] (OrtEnv** out)
                                    { return ort.CreateEnv (ORT_LOGGING_LEVEL_WARNING, logIdentifier, out); });
        if (m.memoryInfo == nullptr)
            m.memoryInfo = create<OrtMemoryInfo> ([&] (OrtMemoryInfo** out)
                                                  { return ort.CreateCpuMemoryInfo (OrtArenaAllocator, OrtMemTypeDefault, out); });

        const auto options = create<OrtSessionOptions> ([&] (OrtSessionOptions** out) { return ort.CreateSessionOptions (out); });
        check (ort.SetIntraOpNumThreads (options.get(), 1));
        check (ort.SetInterOpNumThreads (options.get(), 1));
        check (ort.SetSessionGraphOptimizationLevel (options.get(), ORT_ENABLE_ALL));

        // Replaces an earlier session only when the new one exists.
        auto session = create<OrtSession> ([&] (OrtSession** out)
                                           { return ort.CreateSession (m.env.get(), path.c_str(), options.get(), out); });
        m.session = std::move (session);
        return true;
    }
    catch (const RuntimeError& e)
    {
        error = std::string ("ONNX-Modell laesst sich nicht laden: ") + e.what();
    }
    catch (const std::exception& e)
    {
        error = std::string ("Fehler beim Laden des Modells: ") + e.what();
    }
    return false;
}

bool ModelRunner::isLoaded() const
{
    return impl->session != nullptr;
}

bool ModelRunner::run (const ModelInputs& inputs, Patch& patch, std::string& error)
{
    Impl& m = *impl;
    if (m.session == nullptr)
    {
        error = "Kein Modell geladen.";
        return false;
    }

    // A picture of the wrong size is cut or padded with zeros rather than read past its end.
    const size_t melCount = std::min (inputs.mel.size(), m.melInput.size());
    for (size_t i = 0; i < melCount; ++i)
        m.melInput[i] = quantise (inputs.mel[i]);
    std::fill (m.melInput.begin() + std::ptrdiff_t (melCount), m.melInput.end(), 0.0f);
    for (size_t i = 0; i < m.rmsInput.size(); ++i)
        m.rmsInput[i] = quantise (inputs.rms[i]);
    m.condInput[0] = inputs.pitchCond;
    m.condInput[1] = inputs.pitchConfidence;
    m.condInput[2] = inputs.stereoSpread;

    try
    {
        const OrtApi& ort = api();
        const auto tensorOver = [&] (std::vector<float>& buffer, const int64_t* shape, size_t rank)
        {
            return create<OrtValue> ([&] (OrtValue** out)
                                     { return ort.CreateTensorWithDataAsOrtValue (m.memoryInfo.get(), buffer.data(),
                                                                                  buffer.size() * sizeof (float), shape, rank,
                                                                                  ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, out); });
        };
        const int64_t melShape[] = { 1, 1, melBands, melFrames };
        const int64_t rmsShape[] = { 1, melFrames };
        const int64_t condShape[] = { 1, condSize };
        const auto mel = tensorOver (m.melInput, melShape, 4);
        const auto rms = tensorOver (m.rmsInput, rmsShape, 2);
        const auto cond = tensorOver (m.condInput, condShape, 2);

        const char* const inputNames[] = { "mel", "rms", "cond" };
        const OrtValue* const inputValues[] = { mel.get(), rms.get(), cond.get() };
        const char* const outputNames[] = { "cont", "logits" };
        OrtValue* outputValues[] = { nullptr, nullptr };
        OrtStatus* status = ort.Run (m.session.get(), nullptr, inputNames, inputValues, 3, outputNames, 2, outputValues);
        const Owned<OrtValue> cont (outputValues[0]);
        const Owned<OrtValue> logits (outputValues[1]);
        check (status);

        const size_t contCount = floatCount (cont.get(), "cont");
        const size_t logitCount = floatCount (logits.get(), "logits");
        if (logitCount < size_t (numClassesTotal))
        {
            error = "Modell passt nicht zum Parametersatz: es liefert " + std::to_string (contCount) + "/"
                  + std::to_string (logitCount) + ", erwartet werden " + std::to_string (numContinuous) + "/"
                  + std::to_string (numClassesTotal) + ". Das Netz muss neu trainiert werden.";
            return false;
        }
        const float* contData = contCount > 0 ? floatData (cont.get()) : nullptr;
        const float* logitData = floatData (logits.get());

        // Nothing can fail from here on, so a failed run leaves patch and scores as they were.
        const size_t used = std::min (contCount, size_t (numContinuous));
        for (size_t i = 0; i < used; ++i)
        {
            const float v = contData[i];
            patch.continuous[i] = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
        }
        std::copy (logitData, logitData + numClassesTotal, m.logits.begin());
        for (int d = 0; d < numDiscrete; ++d)
        {
            const Block block = blockOf (DParam (d));
            patch.discrete[size_t (d)] = block.count < 2 ? 0 : bestClass (m.logits.data() + block.offset, block.count);
        }
        patch.sanitise();
        return true;
    }
    catch (const RuntimeError& e)
    {
        error = std::string ("Inferenz fehlgeschlagen: ") + e.what();
        return false;
    }
}

float ModelRunner::classConfidence (DParam d) const
{
    const Block block = blockOf (d);
    if (block.count <= 0)
        return 0.0f;
    const float* scores = impl->logits.data() + block.offset;
    const float top = scores[bestClass (scores, block.count)];
    float sum = 0.0f;
    for (int i = 0; i < block.count; ++i)
        sum += std::exp (scores[i] - top);
    return sum > 0.0f ? 1.0f / sum : 0.0f;
}

int32_t ModelRunner::runnerUpClass (DParam d) const
{
    const Block block = blockOf (d);
    if (block.count < 2)
        return 0;
    const float* scores = impl->logits.data() + block.offset;
    // One pass in index order: a new best pushes the old best down to runner-up.
    int best = 0;
    int runnerUp = -1;
    for (int i = 1; i < block.count; ++i)
    {
        if (beats (scores[i], scores[best]))
        {
            runnerUp = best;
            best = i;
        }
        else if (runnerUp < 0 || beats (scores[i], scores[runnerUp]))
        {
            runnerUp = i;
        }
    }
    return runnerUp;
}
} // namespace qmx
