/*
 * Reduces benchmark rounds to one figure, the median of per-round ratios, with measured and floor
 * samples paired by index.
 */
#include "bench/PairedFigures.h"

#include <algorithm>

namespace PairedFigures {

double median(QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    // An even count takes the upper middle value; an empty list gives 0.
    return samples.isEmpty() ? 0.0 : samples.at(samples.size() / 2);
}

double pairedRatio(const QList<double>& measured, const QList<double>& floor)
{
    QList<double> ratios;
    for (qsizetype i = 0; i < measured.size() && i < floor.size(); ++i)
        ratios << measured[i] / floor[i];
    return median(ratios);
}

} // namespace PairedFigures
