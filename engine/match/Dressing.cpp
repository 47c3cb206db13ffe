/*
 * Compares a sample with the dry render of its matched patch and proposes effect settings for what
 * the render lacks. buildDressing renders the patch at the sample's peak level and reduces both
 * signals to block RMS envelopes. Their positive difference is the excess. proposeEcho looks for a
 * lag at which the excess repeats, proposeRoom for an exponential decay in it, and proposeWidth
 * compares the stereo decorrelation of sample and render and how it moves over time. Echo must run
 * before room, because a found echo lowers the room mix, and the modulation routes are filled only
 * when no early return cuts the stage short.
 */
#include "engine/match/Dressing.h"

#include "engine/match/MatchLoss.h"
#include "engine/match/Matcher.h"
#include "engine/analysis/SourceAnalysis.h"
#include "engine/synth/SynthVoice.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace qmx
{
namespace
{
    // A render whose peak is at or below this is left unscaled by renderAtSourceLevel rather than
    // divided by a near-zero peak.
    constexpr float renderSilence = 0.000001f;

    // Samples per envelope block, used by blockRmsEnvelope and blockSeconds.
    constexpr int envelopeBlock = 256;
    constexpr double blockSeconds = static_cast<float> (envelopeBlock / analysisRate); // in single precision

    constexpr int minBlocks = 40; // fewer blocks than this tell nothing
    constexpr int startBlocks = 34; // the first 0.2 s must not be silent
    constexpr float silentEnvelope = 0.00001f;

    float clampf (float x, float lo, float hi)
    {
        return std::min (std::max (x, lo), hi);
    }

    // A series less its mean, and the sum of its squares: the two things a normalised autocorrelation
    // is made of.
    struct CentredSeries
    {
        std::vector<double> values;
        double energy = 0.0;
    };

    // The first n values of x.
    CentredSeries centred (const std::vector<float>& x, int n)
    {
        // Mean of the first n values; the caller must pass n >= 1 and n <= x.size(), or the
        // division and indexing fail.
        double mean = 0.0;
        for (int i = 0; i < n; ++i)
            mean += x[(size_t) i];
        mean /= n;
        // Energy starts at 0 and grows by c^2 per value. For x = {1, 2, 3} the mean is 2, the
        // values are {-1, 0, 1} and the energy is 2.
        CentredSeries series { std::vector<double> ((size_t) n), 0.0 };
        for (int i = 0; i < n; ++i)
        {
            const double c = x[(size_t) i] - mean;
            series.values[(size_t) i] = c;
            series.energy += c * c;
        }
        return series;
    }

    // The series against itself shifted by lag, over its energy.
    double autocorrelation (const CentredSeries& series, int lag)
    {
        const auto& c = series.values;
        double sum = 0.0;
        // Only the overlapping n - lag pairs are summed, so larger lags sum fewer terms. At lag 0
        // the result is exactly 1.
        for (size_t i = 0; i + (size_t) lag < c.size(); ++i)
            sum += c[i] * c[i + (size_t) lag];
        // The caller must check that the energy is not near zero; both callers do before calling
        // this.
        return sum / series.energy;
    }

    // Echo rule: the excess that repeats at a fixed lag. Gives the strength F and the lag in blocks, both 0
    // when there is no clear repetition.
    void findEcho (const std::vector<float>& excess, int n, double& strength, int& lag)
    {
        constexpr int maxEchoLag = 172; // about 1 s of blocks
        constexpr int minEchoLag = 8;
        constexpr int prominenceSpan = 4;
        constexpr double minPeak = 0.22;
        constexpr double minProminence = 0.05;

        // Zeroed first so that every early return reports no echo.
        strength = 0.0;
        lag = 0;

        const auto series = centred (excess, n);
        // At most half the series and at most 172 lags. For n = 40 this gives maxLag 20, so the
        // peak search below runs over lags 9 to 18.
        const int maxLag = std::min (n / 2, maxEchoLag);
        // Lags below minEchoLag stay 0, and so does every lag when the excess is flat.
        std::vector<double> a ((size_t) std::max (maxLag, 0), 0.0);
        if (series.energy > 1.0e-12)
        {
            for (int L = minEchoLag; L < maxLag; ++L)
                a[(size_t) L] = autocorrelation (series, L);
        }

        const int last = maxLag - 1;
        // With fewer than about ten usable lags, the neighbour checks below would have almost
        // nothing to compare.
        if (last < 10)
            return;

        double bestProminence = 0.0;
        for (int L = minEchoLag + 1; L < last; ++L)
        {
            const double here = a[(size_t) L];
            // Only strict local maxima qualify; a flat top of two equal values is skipped.
            if (! (here > a[(size_t) (L - 1)] && here > a[(size_t) (L + 1)]))
                continue;
            // Prominence is the peak height less the mean of the values four lags to either side,
            // clipped to [minEchoLag, last]. For a = 0.5 at L with 0.3 and 0.2 around it, the
            // prominence is 0.25.
            const double prominence = here
                                      - (a[(size_t) std::min (L + prominenceSpan, last)]
                                         + a[(size_t) std::max (L - prominenceSpan, minEchoLag)])
                                            / 2.0;
            if (here > minPeak && prominence > bestProminence)
            {
                bestProminence = prominence;
                strength = here;
                lag = L;
            }
        }
        // A peak that barely stands out is dropped even if it is high.
        if (bestProminence < minProminence)
        {
            strength = 0.0;
            lag = 0;
        }
    }

    // Splits both channels at about 900 Hz with a one-pole low-pass: low = y, high = x - y.
    void splitBands (const std::vector<float>& x,
                     std::vector<float>& low,
                     std::vector<float>& high)
    {
        constexpr float feed = 0.12034744f; // 1 - e^(-2 pi 900 / 44100)
        constexpr float hold = 1.0f - feed;
        // low and high take the input's length. Each call filters one channel, so a stereo split
        // needs two calls.
        low.resize (x.size());
        high.resize (x.size());
        // The filter state starts at 0, so the low band ramps up from silence over the first
        // samples.
        float y = 0.0f;
        for (size_t i = 0; i < x.size(); ++i)
        {
            y = feed * x[i] + hold * y;
            low[i] = y;
            high[i] = x[i] - y;
        }
    }

    // 1 - the correlation of the channels over [start, end).
    float decorrelation (const std::vector<float>& left, const std::vector<float>& right, int start, int end)
    {
        // 0 for identical channels, 1 for uncorrelated ones, up to 2 for inverted ones. Silence
        // also gives 0, since the correlation is then 1.
        return 1.0f - normalisedCorrelation (left, right, start, end);
    }

    ModTable dressingRoutes (const Patch& patch)
    {
        constexpr float fmInUse = 0.05f;
        constexpr float heavyDrive = 0.8f;

        ModTable table;
        // Writes one route into a fixed slot. Slots 0 to 6 are always filled, and slot 5's target
        // depends on the patch.
        auto set = [&table] (int slot, ModSource source, int dest, float amount, bool bipolar)
        {
            table.slots[(size_t) slot] = { (int32_t) source, (int32_t) dest, amount, bipolar };
        };
        set (0, ModSource::velocity, cp::feg_depth, 0.18f, true);
        set (1, ModSource::modWheel, cp::lfo_to_pitch, 0.3f, false);
        set (2, ModSource::aftertouch, cp::filter_cutoff, 0.2f, false);
        set (3, ModSource::macro1, cp::filter_cutoff, 0.4f, false);
        set (4, ModSource::macro2, cp::lfo_to_table, 0.35f, false);
        // MACRO 3 brightens through FM when the patch uses it, else through the drive, which it backs off
        // when the drive is already near the top.
        if (patch.continuous[cp::fm_amount] > fmInUse)
            set (5, ModSource::macro3, cp::fm_amount, 0.35f, false);
        else
            set (5, ModSource::macro3, cp::filter_drive, patch.continuous[cp::filter_drive] > heavyDrive ? -0.35f : 0.35f, false);
        set (6, ModSource::macro4, cp::amp_r, 0.35f, false);

        // The count is derived from the filled slots rather than set by hand, so it follows any
        // change to the list above.
        table.activeCount = liveSlotCount (table);
        return table;
    }
} // namespace

std::vector<float> blockRmsEnvelope (const std::vector<float>& left, const std::vector<float>& right)
{
    const size_t n = std::min (left.size(), right.size());
    // Integer division drops the partial last block. 1000 samples give 3 blocks, and the last 232
    // samples are unused.
    const size_t blocks = n / envelopeBlock;
    std::vector<float> envelope (blocks);
    for (size_t b = 0; b < blocks; ++b)
    {
        double sum = 0.0;
        for (size_t i = b * envelopeBlock; i < (b + 1) * envelopeBlock; ++i)
        {
            // Averaging the channels first means opposite-phase content cancels and adds nothing
            // to the envelope.
            const double mid = ((double) left[i] + (double) right[i]) / 2.0;
            sum += mid * mid;
        }
        // RMS per block, for example a block of constant 0.5 on both channels gives 0.5.
        envelope[b] = (float) std::sqrt (sum / envelopeBlock);
    }
    return envelope;
}

float fitDecay (const std::vector<float>& envelope, int firstBlock, float& quality)
{
    constexpr float floorRatio = 0.000316f; // -70 dB below the largest value
    constexpr int minPoints = 8;
    constexpr double maxSlope = -4.0; // dB per second; anything flatter is no decay

    quality = 0.0f;
    // A negative firstBlock starts the fit at block 0.
    const size_t first = (size_t) std::max (firstBlock, 0);

    float m = 0.0f;
    for (size_t k = first; k < envelope.size(); ++k)
        m = std::max (m, envelope[k]);
    // Also covers an empty range, where m stays 0.
    if (m < silentEnvelope)
        return 0.0f;

    // Only blocks within 70 dB of the loudest enter the fit, so a silent tail cannot drag the line
    // down.
    const float floor = m * floorRatio;
    std::vector<double> xs, ys;
    for (size_t k = first; k < envelope.size(); ++k)
    {
        if (envelope[k] > floor)
        {
            // x is the block's absolute time, so the intercept refers to block 0. The slope is
            // unaffected.
            xs.push_back ((double) k * blockSeconds);
            ys.push_back (20.0 * std::log10 ((double) envelope[k]));
        }
    }
    // Fewer than eight points give no fit, and quality stays 0.
    if (xs.size() < (size_t) minPoints)
        return 0.0f;

    const double count = (double) xs.size();
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (size_t i = 0; i < xs.size(); ++i)
    {
        sx += xs[i];
        sy += ys[i];
        sxx += xs[i] * xs[i];
        sxy += xs[i] * ys[i];
    }
    const double denominator = count * sxx - sx * sx;
    // The negated test also rejects a NaN denominator; a zero denominator means all points share
    // one time.
    if (! (std::abs (denominator) >= 1.0e-12))
        return 0.0f;
    const double slope = (count * sxy - sx * sy) / denominator;
    // Written so that a non-finite slope (an infinite envelope value) counts as no decay.
    if (! (slope <= maxSlope))
        return 0.0f;
    // Least-squares intercept, needed only for the residuals of the R^2 below.
    const double intercept = (sy - slope * sx) / count;

    const double meanY = sy / count;
    double residual = 0.0, deviation = 0.0;
    for (size_t i = 0; i < xs.size(); ++i)
    {
        const double r = ys[i] - (slope * xs[i] + intercept);
        const double d = ys[i] - meanY;
        residual += r * r;
        deviation += d * d;
    }
    // R^2 of the fit: 1 when every point lies on the line. A constant dB series has no deviation
    // and gets 0.
    quality = deviation > 1.0e-9 ? (float) (1.0 - residual / deviation) : 0.0f;
    // Seconds to fall 60 dB. A slope of -30 dB/s gives 2 s, while the -4 dB/s limit caps the
    // result at 15 s.
    return (float) (-60.0 / slope);
}

std::vector<float> decorrelationCurve (const std::vector<float>& left,
                                       const std::vector<float>& right,
                                       int start,
                                       int end,
                                       int window,
                                       int step)
{
    std::vector<float> curve;
    // A step below 1 gives an empty curve.
    if (step < 1)
        return curve; // would never advance
    // 64-bit window ends, so start + window or e += step cannot overflow int. For start 0, end 10,
    // window 4 and step 3, the windows end at 4, 7 and 10, giving three points.
    for (int64_t e = (int64_t) start + window; e <= end; e += step)
        curve.push_back (decorrelation (left, right, (int) (e - window), (int) e));
    return curve;
}

float findModulationPeriod (const std::vector<float>& curve, float rate, float& rateFound)
{
    constexpr size_t minPoints = 40;
    constexpr double minPeak = 0.15;

    rateFound = 0.0f;
    const int n = (int) curve.size();
    if (curve.size() < minPoints)
        return 0.0f;

    const auto series = centred (curve, n);
    if (! (series.energy >= 1.0e-9))
        return 0.0f;

    // Lags up to half the curve only, so every lag still has at least half the points overlapping.
    const int half = n / 2;
    std::vector<double> a ((size_t) half + 1);
    for (int L = 0; L <= half; ++L)
        a[(size_t) L] = autocorrelation (series, L);

    // Lags for periods from 1/8 s up to 1.25 s, never below 3 points; bounded in double so that no
    // rate can overflow the conversion.
    if (! (rate > 0.0f) || ! std::isfinite (rate))
        return 0.0f;
    // The lowest lag is the 1/8 s period, at least 3 points. It may reach half + 1, which empties
    // the loop. At 100 points per second it is floor(12.5) = 12.
    const int lowLag = (int) std::min (std::max ((double) std::floor (rate / 8.0f), 3.0), (double) half + 1.0);
    // The highest lag is the 1.25 s period, capped at half. At 100 points per second it is 125, so
    // with 120 points the cap of 60 applies.
    const int highLag = (int) std::min (std::ceil ((double) (rate * 1.25f)), (double) half);
    double best = 0.0;
    int bestLag = 0;
    for (int L = lowLag; L <= highLag; ++L)
    {
        // The neighbours sit half the lag away, at least 2, clipped to [1, half]. Lag 0, which is
        // always 1, never serves as a neighbour.
        const int h = std::max (L / 2, 2);
        const double prominence = a[(size_t) L] - (a[(size_t) std::min (L + h, half)] + a[(size_t) std::max (L - h, 1)]) / 2.0;
        if (prominence > best && a[(size_t) L] > minPeak)
        {
            best = prominence;
            bestLag = L;
        }
    }
    if (bestLag == 0)
        return 0.0f;
    // Points per second over points per period. At 100 points per second, a best lag of 25 gives 4
    // Hz.
    rateFound = rate / (float) bestLag;
    return (float) best;
}

namespace
{
    // The dry patch at note, brought to the sample's -1 dB peak.
    void renderAtSourceLevel (const SourceAnalysis& analysis, const Patch& patch, int note, std::vector<float>& left, std::vector<float>& right)
    {
        left.assign ((size_t) sourceWindowSamples, 0.0f);
        right.assign ((size_t) sourceWindowSamples, 0.0f);
        {
            // The voice is scoped so that it is destroyed once the render is written, before the
            // scaling.
            SynthVoice voice;
            voice.prepare (analysisRate);
            voice.render (patch, note, left.data(), right.data(), sourceWindowSamples, analysis.releaseAt, analysisRate);
        }
        const float peak = stereoPeak (left.data(), right.data(), sourceWindowSamples);
        // A silent render stays as rendered, all zeros or near them, instead of being amplified.
        if (peak > renderSilence)
        {
            // Brings the render's peak to the same level the source analysis uses, so that the
            // envelope difference compares like with like.
            const float gain = sourcePeakLevel / peak;
            for (int i = 0; i < sourceWindowSamples; ++i)
            {
                left[(size_t) i] *= gain;
                right[(size_t) i] *= gain;
            }
        }
    }

    // How much of the sample the excess is: the ratio of their energies' square roots.
    float excessShare (const std::vector<float>& S, const std::vector<float>& X, int n)
    {
        double excessEnergy = 0.0, sourceEnergy = 0.0;
        for (int i = 0; i < n; ++i)
        {
            excessEnergy += (double) X[(size_t) i] * X[(size_t) i];
            sourceEnergy += (double) S[(size_t) i] * S[(size_t) i];
        }
        // X never exceeds S in any block, since X = max(S - R, 0) with R >= 0, so the share lies
        // in [0, 1]. An excess of half the sample everywhere gives 0.5.
        return sourceEnergy > 1.0e-12 ? (float) std::sqrt (excessEnergy / sourceEnergy) : 0.0f;
    }

    // Echo: the excess X (n blocks, share v of the sample) repeats at a fixed lag.
    void proposeEcho (const std::vector<float>& X, int n, float v, Dressing& dressing)
    {
        constexpr double echoStrength = 0.3;
        constexpr float echoExcess = 0.05f;
        constexpr double minDelaySeconds = delaySeconds (0.0f);
        constexpr double delayScale = 1.0204082; // 1 / 0.98 (the delay's span) to eight places
        constexpr double lagSeconds = 0.0058049886; // one envelope block, 256 / 44100, to ten places

        double F = 0.0;
        int lag = 0;
        findEcho (X, n, F, lag);
        // The lag in blocks converted to seconds. 0 when findEcho found nothing.
        const double T = lag * lagSeconds;
        if (F > echoStrength && v > echoExcess)
        {
            dressing.delay = true;
            // The lag time, shifted by delaySeconds(0) and scaled by delayScale, becomes the
            // normalised delay parameter, clamped to [0, 1].
            dressing.delayTime = clampf ((float) ((T - minDelaySeconds) * delayScale), 0.0f, 1.0f);
            // The autocorrelation peak is reused as feedback: a stronger repetition asks for more
            // repeats.
            dressing.delayFeedback = clampf ((float) F, 0.1f, 0.8f);
            // The mix follows the excess share: v = 0.2 gives 0.18, and the clamp keeps it between
            // 0.08 and 0.55.
            dressing.delayMix = clampf (0.9f * v, 0.08f, 0.55f);
        }
    }

    // Room: the excess dies away exponentially.
    void proposeRoom (const std::vector<float>& X, int n, float v, const std::vector<float>& sourceLeft,
                      const std::vector<float>& sourceRight, Dressing& dressing)
    {
        constexpr float minRt60 = 0.25f;
        constexpr float maxRt60 = 6.0f;
        constexpr float minQuality = 0.55f;
        constexpr float roomExcess = 0.04f;
        constexpr int latestFirstBlock = 51; // the fit starts after about 0.3 s
        constexpr float minBandDecay = 0.05f;

        // The fit starts at most 51 blocks in, but always leaves at least eight blocks, which is
        // fitDecay's minimum. n = 40 starts at block 32, and n = 200 at block 51.
        const int firstBlock = n >= 9 ? std::min (n - 8, latestFirstBlock) : 0;
        float q = 0.0f;
        const float D = fitDecay (X, firstBlock, q);
        // All four conditions must hold: a plausible RT60, a straight enough fit, and enough
        // excess to be worth a reverb.
        if (D > minRt60 && D < maxRt60 && q > minQuality && v > roomExcess)
        {
            dressing.room = true;
            dressing.rt60 = D;
            // Size grows with RT60: D = 2 s gives 0.53125. Anything up to about 0.46 s stays at
            // the 0.05 floor.
            dressing.reverbSize = clampf ((D - 0.3f) * 0.3125f, 0.05f, 1.0f);
            // v = 0.3 gives a mix of 0.33; the clamp keeps it between 0.06 and 0.6.
            dressing.reverbMix = clampf (1.1f * v, 0.06f, 0.6f);

            // Highs that die faster than lows mean a damped room.
            std::vector<float> lowLeft, highLeft, lowRight, highRight;
            // The bands are taken from the source itself, not the excess, but are fitted from the
            // same first block.
            splitBands (sourceLeft, lowLeft, highLeft);
            splitBands (sourceRight, lowRight, highRight);
            float unused = 0.0f;
            const float lowDecay = fitDecay (blockRmsEnvelope (lowLeft, lowRight), firstBlock, unused);
            const float highDecay = fitDecay (blockRmsEnvelope (highLeft, highRight), firstBlock, unused);
            if (lowDecay > minBandDecay && highDecay > minBandDecay)
                dressing.reverbDamp = clampf (1.0f - highDecay / lowDecay, 0.0f, 0.95f);

            // Depends on proposeEcho having run first. Echo and room together get a smaller
            // reverb.
            if (dressing.delay)
                dressing.reverbMix *= 0.6f;
        }
    }

    // Width: the sample's stereo image is wider than the render's and moves periodically.
    void proposeWidth (const std::vector<float>& sourceLeft, const std::vector<float>& sourceRight,
                       const std::vector<float>& renderLeft, const std::vector<float>& renderRight, Dressing& dressing)
    {
        constexpr int widthStart = 6615; // 0.15 s, past the attack
        constexpr int curveWindow = 1411;
        constexpr int curveStep = 529;
        constexpr float curveRate = static_cast<float> (analysisRate / curveStep); // points per second
        constexpr float minWidth = 0.12f;
        constexpr float widerBy = 0.08f;
        constexpr float minStrength = 0.12f;
        constexpr float strongerBy = 0.06f;
        constexpr float minRateHz = 0.7f;
        constexpr float maxRateHz = 12.0f;

        // Overall decorrelation from past the attack to the end of the window, for sample (O) and
        // render (Q).
        const float O = decorrelation (sourceLeft, sourceRight, widthStart, sourceWindowSamples);
        const float Q = decorrelation (renderLeft, renderRight, widthStart, sourceWindowSamples);
        const auto sourceCurve = decorrelationCurve (sourceLeft, sourceRight, widthStart, sourceWindowSamples, curveWindow, curveStep);
        const auto renderCurve = decorrelationCurve (renderLeft, renderRight, widthStart, sourceWindowSamples, curveWindow, curveStep);
        float r = 0.0f, analysisRateFound = 0.0f;
        // s is the strength of the sample's periodic width movement and r its rate in Hz. For the
        // render, only the strength is used.
        const float s = findModulationPeriod (sourceCurve, curveRate, r);
        const float sr = findModulationPeriod (renderCurve, curveRate, analysisRateFound);
        // The sample must be wide in its own right, wider than the render, move periodically, and
        // move more clearly than the render, at a rate between 0.7 and 12 Hz.
        if (O > minWidth && O > Q + widerBy && s > minStrength && s > sr + strongerBy && r > minRateHz && r < maxRateHz)
        {
            dressing.width = true;
            // The mix scales with how much wider the sample is. O = 0.4 and Q = 0.1 give 0.36,
            // within the [0.1, 0.4] clamp.
            dressing.chorusMix = clampf (1.2f * (O - Q), 0.1f, 0.4f);
        }
    }
} // namespace

Dressing buildDressing (const SourceAnalysis& analysis, const MatchResult& result, int note)
{
    Dressing dressing;

    // The window before its fade, when the analysis kept it.
    const bool haveRaw = ! analysis.rawLeft.empty() && ! analysis.rawRight.empty();
    const std::vector<float>& sourceLeft = haveRaw ? analysis.rawLeft : analysis.left;
    const std::vector<float>& sourceRight = haveRaw ? analysis.rawRight : analysis.right;
    // Every later step indexes up to sourceWindowSamples, so a shorter source returns the default
    // dressing.
    if (sourceLeft.size() < (size_t) sourceWindowSamples || sourceRight.size() < (size_t) sourceWindowSamples)
        return dressing;

    std::vector<float> renderLeft, renderRight;
    // Rendered at the sample's peak level and with the sample's release point, so that the two
    // envelopes line up in level and time.
    renderAtSourceLevel (analysis, result.patch, note, renderLeft, renderRight);

    // Envelopes and the excess: the energy the sample has and the dry patch lacks.
    const std::vector<float> S = blockRmsEnvelope (sourceLeft, sourceRight);
    const std::vector<float> R = blockRmsEnvelope (renderLeft, renderRight);
    const int n = (int) std::min (S.size(), R.size());
    // Fewer than 40 blocks leave too little for the echo, decay and period searches.
    if (n < minBlocks)
        return dressing;
    std::vector<float> X ((size_t) n);
    // Blocks where the render is louder count as 0, not negative, so the excess never offsets
    // itself.
    for (int i = 0; i < n; ++i)
        X[(size_t) i] = std::max (S[(size_t) i] - R[(size_t) i], 0.0f);

    float startPeak = 0.0f;
    // The loudness check looks only at the sample's opening blocks, since a sample that starts
    // silent would misalign with the render.
    for (int i = 0; i < std::min (startBlocks, n); ++i)
        startPeak = std::max (startPeak, S[(size_t) i]);
    // The negated test also rejects a NaN envelope.
    if (! (startPeak >= silentEnvelope))
        return dressing;

    const float v = excessShare (S, X, n);
    // Echo must come before room, because proposeRoom reads dressing.delay.
    proposeEcho (X, n, v, dressing);
    proposeRoom (X, n, v, sourceLeft, sourceRight, dressing);
    proposeWidth (sourceLeft, sourceRight, renderLeft, renderRight, dressing);

    // The default routes, whatever the findings.
    dressing.modulation = dressingRoutes (result.patch);
    return dressing;
}
} // namespace qmx
