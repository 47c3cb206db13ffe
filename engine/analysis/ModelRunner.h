#pragma once
// The network estimate: runs the trained matcher network on the model inputs of one sample and turns
// its outputs into a first patch. The inference runtime is bound at run time, never linked; without
// runtime or model the instrument works on and the analysis starts from the table defaults.

#include "engine/patch/Patch.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qmx
{
struct ModelInputs;

class ModelRunner
{
public:
    ModelRunner();
    ~ModelRunner();
    ModelRunner (const ModelRunner&) = delete;
    ModelRunner& operator= (const ModelRunner&) = delete;

    // Loads the model file (UTF-8 path). On failure error receives a message, and a model loaded
    // earlier stays loaded.
    bool load (const std::string& path, std::string& error);
    bool isLoaded() const;

    // Writes the estimate into patch. On failure error receives a message, and neither the patch nor
    // the stored class scores change.
    bool run (const ModelInputs& inputs, Patch& patch, std::string& error);

    // Softmax probability of the top class of d in the last scores (1 / class count before any run).
    float classConfidence (DParam d) const;
    // The second most likely class of d in the last scores; 0 when d has fewer than two classes.
    int32_t runnerUpClass (DParam d) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};
} // namespace qmx
