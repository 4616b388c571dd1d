#pragma once

#include <QList>

// Medians of benchmark samples; a figure beside its floor is the median of the paired ratios of
// the rounds, which holds up against a machine whose speed drifts between rounds.
namespace PairedFigures {

double median(QList<double> samples);
double pairedRatio(const QList<double>& measured, const QList<double>& floor);

} // namespace PairedFigures
