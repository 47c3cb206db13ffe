#pragma once
// Denormal numbers flushed to zero on the calling thread for as long as the guard lives, then the
// thread's previous mode back. A decaying signal's tail reaches the denormal range, where every
// operation costs a hundred times its normal price; the results change only below 1.2e-38.

namespace qmx
{
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals();
    ~ScopedFlushDenormals();
    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
    unsigned int saved;
};
} // namespace qmx
