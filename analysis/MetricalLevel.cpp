/*
 * Scores how clearly low and high attacks alternate across tracked beats. attacks reads each
 * beat's strongest nearby onset and divides it by the mean over all beats. backbeatContrast takes
 * an alternating-sign mean of low minus high. It then weights that mean by how evenly strong the
 * even and odd beats are in the all-band strength.
 */
#include "MetricalLevel.h"

#include <algorithm>
#include <cmath>

namespace varnel::analysis
{
namespace
{
std::vector<double> attacks (const std::vector<std::size_t>& beats, const std::vector<float>& strength)
{
    std::vector<double> out;
    double mean = 0.0;
    for (const std::size_t frame : beats)
    {
        out.push_back (attackAt (strength, frame));
        mean += out.back() / static_cast<double> (beats.size());
    }
    if (mean > 0.0)
        for (double& attack : out)
            attack /= mean;
    return out;
}
// Takes its argument by value, since nth_element reorders it; for an even count it returns the
// upper middle.
double median (std::vector<double> values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t> (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}
} // namespace

double backbeatContrast (const std::vector<std::size_t>& beats, const OnsetEnvelope& envelope)
{
    if (beats.size() < 2)
        return 0.0;
    const std::vector<double> low = attacks (beats, envelope.lowStrength), high = attacks (beats, envelope.highStrength);
    const std::vector<double> all = attacks (beats, envelope.strength);
    double sum = 0.0;
    std::vector<double> even, odd;
    for (std::size_t i = 0; i < beats.size(); ++i)
    {
        sum += (i % 2 == 0 ? 1.0 : -1.0) * (low[i] - high[i]);
        (i % 2 == 0 ? even : odd).push_back (all[i]);
    }
    const double evenAttack = median (even), oddAttack = median (odd);
    // Medians of 4 on even beats and 1 on odd ones give sqrt(0.25) = 0.5. The 1e-9 keeps the
    // divisor non-zero when both are 0, which yields 0.
    const double balance = std::sqrt (std::min (evenAttack, oddAttack) / std::max ({ evenAttack, oddAttack, 1.0e-9 }));
    return balance * std::abs (sum) / static_cast<double> (beats.size());
}
} // namespace varnel::analysis
