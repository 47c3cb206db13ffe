/*
 * Evaluates I0 (x) as the sum over k of ((x/2)^k / k!) squared.
 */
#include "engine/dsp/Bessel.h"

namespace qmx
{
double besselI0 (double x)
{
    constexpr int maxTerms = 40;
    constexpr double relativeStop = 1e-18;
    const double halfX = 0.5 * x;
    double sum = 1.0;
    double root = 1.0; // (x/2)^k / k!
    for (int k = 1; k <= maxTerms; ++k)
    {
        root *= halfX / (double) k;
        const double term = root * root;
        sum += term;
        // Stops once a term is too small to change the sum in double precision, or after forty
        // terms.
        if (term < relativeStop * sum)
            break;
    }
    return sum;
}
} // namespace qmx
