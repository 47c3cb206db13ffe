#include "processor/FileDigest.h"
#include "processor/SourceDecoding.h"

#include <string_view>
#include <vector>

namespace
{
constexpr int chunkBytes = 1 << 20;
// Odd, so the step loses nothing of what came before; it makes the order of the chunks count.
constexpr uint64_t chunkMixer = 0x9e3779b97f4a7c15ull;
} // namespace

std::optional<FileDigest> digestOf (const juce::File& file, const std::function<bool()>& cancelled)
{
    if (! isRegularFile (file))
        return std::nullopt;
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return std::nullopt;

    std::vector<char> chunk (static_cast<size_t> (chunkBytes));
    FileDigest digest;
    for (;;)
    {
        const int got = in.read (chunk.data(), chunkBytes);
        if (got < 0 || in.getStatus().failed())
            return std::nullopt;
        if (got == 0)
            return digest;
        const std::string_view bytes (chunk.data(), static_cast<size_t> (got));
        digest.bytes += bytes.size();
        digest.bits = (digest.bits ^ std::hash<std::string_view> {}(bytes)) * chunkMixer;
        if (cancelled && cancelled())
            return std::nullopt;
    }
}

bool fileHolds (const juce::File& file, const FileDigest& digest)
{
    if (! isRegularFile (file) || static_cast<uint64_t> (file.getSize()) != digest.bytes)
        return false;
    return digestOf (file) == digest;
}
