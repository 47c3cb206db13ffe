#pragma once
// Seeded damage to saved data: flipped bits, cuts, splices, repeated slices, hostile numbers and
// deep nesting. The same seed always gives the same variant, so a failure names its seed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mutation
{
struct Rng
{
    uint32_t state;
    explicit Rng (uint32_t seed) : state (seed * 2654435761u + 1u) {}
    uint32_t next() // xorshift32
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    size_t below (size_t n) { return n == 0 ? 0 : static_cast<size_t> (next()) % n; }
};

inline void mutateOnce (std::string& data, const std::vector<std::string>& donors, Rng& rng)
{
    static const char* const numbers[] = { "nan", "-nan", "inf", "-inf", "1e39", "-1", "2147483648", "1e308", "", "0x10" };
    static const uint32_t words[] = { 0u, 0xffffffffu, 0x7fffffffu, 0x80000000u, 1u, 99840u, 24576u, 1323017u, 5170u };
    const size_t size = data.size();
    switch (rng.below (10))
    {
        case 0: // flip bits
            for (size_t n = 1 + rng.below (8); n > 0 && size > 0; --n)
                data[rng.below (size)] ^= static_cast<char> (1u << rng.below (8));
            break;
        case 1: // set bytes
            for (size_t n = 1 + rng.below (4); n > 0 && size > 0; --n)
                data[rng.below (size)] = static_cast<char> ("\x00\xff\x7f\x80<>\"/."[rng.below (9)]);
            break;
        case 2: // cut
            data.resize (rng.below (size + 1));
            break;
        case 3: // delete a range
            if (size > 0)
            {
                const size_t at = rng.below (size);
                data.erase (at, 1 + rng.below (std::min<size_t> (size - at, 64)));
            }
            break;
        case 4: // insert random bytes
        {
            std::string bytes (1 + rng.below (16), '\0');
            for (auto& b : bytes)
                b = static_cast<char> (rng.next());
            data.insert (rng.below (size + 1), bytes);
            break;
        }
        case 5: // splice in a slice of a donor (or of the data itself)
        {
            const auto& donor = donors.empty() ? data : donors[rng.below (donors.size())];
            if (donor.empty())
                break;
            const size_t from = rng.below (donor.size());
            const std::string slice = donor.substr (from, 1 + rng.below (256));
            const size_t at = rng.below (size + 1);
            data.replace (at, rng.below (std::min<size_t> (size - at, 256) + 1), slice);
            break;
        }
        case 6: // repeat a slice
            if (size > 0)
            {
                const size_t at = rng.below (size);
                const std::string slice = data.substr (at, 1 + rng.below (32));
                std::string repeated;
                for (size_t n = 2 + rng.below (200); n > 0; --n)
                    repeated += slice;
                data.insert (at, repeated);
            }
            break;
        case 7: // a hostile number in place of a quoted value
        {
            const size_t quote = data.find ('"', rng.below (size + 1));
            if (quote != std::string::npos)
            {
                const size_t end = data.find ('"', quote + 1);
                if (end != std::string::npos)
                    data.replace (quote + 1, end - quote - 1, numbers[rng.below (std::size (numbers))]);
            }
            break;
        }
        case 8: // deep nesting at a random place
        {
            const bool json = ! data.empty() && data[0] == '{';
            const size_t depth = 1 + rng.below (60000);
            std::string open;
            for (size_t n = 0; n < depth; ++n)
                open += json ? "[" : "<a>";
            data.insert (rng.below (size + 1), open);
            break;
        }
        default: // a hostile 32-bit word
            if (size >= 4)
            {
                const uint32_t w = words[rng.below (std::size (words))];
                const size_t at = rng.below (size - 3);
                for (size_t b = 0; b < 4; ++b)
                    data[at + b] = static_cast<char> ((w >> (8 * b)) & 0xff);
            }
            break;
    }
}

// One to three damages of `valid`.
inline std::string mutate (const std::string& valid, const std::vector<std::string>& donors, uint32_t seed)
{
    Rng rng (seed);
    std::string data = valid;
    for (size_t n = 1 + rng.below (3); n > 0; --n)
        mutateOnce (data, donors, rng);
    return data;
}
} // namespace mutation
