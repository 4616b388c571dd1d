#pragma once

#include "bench/ChildRun.h"
#include "bench/PairedFigures.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// What the many-masters benchmark shares between its figures and its check under losses.
namespace ScaleRuns {

inline const QString kScanRange = QStringLiteral("127.0.1.0/24");
inline constexpr quint32 kFirst = 0x7F000101; // 127.0.1.1

struct Setup
{
    QString vyrk;
    QString sim;
    quint16 port = 42345; // the farm's TCP port; its UDP port is the next one
    int jobs = 64;
    QString dir; // private working folder
};

// One master's requests for each command, as files of frames for the floor.
struct Frames
{
    QString scan, save, applyAB, applyBA;
    qint64 perMaster[4] = {};
};

// 127.0.1.1-127.0.1.N
QString rangeOf(int masters);
QStringList farmArguments(const Setup& s, int masters);
using PairedFigures::median;
using PairedFigures::pairedRatio;
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// vyrk with the options every run shares: JSON out, no progress, the farm's port, a free
// local UDP port (nothing else on this computer is disturbed), the number of masters at once.
ChildRun vyrk(const Setup& s, QStringList arguments);
QJsonArray mastersOf(const ChildRun& run);
int okCount(const ChildRun& run);
// Differences of one master of a diff run; with sharedOnly, those a file made for many masters
// can hold (each master keeps its own MAC and network settings, which such a file leaves out).
QJsonArray differencesOf(const QJsonObject& master, bool sharedOnly);
// ok, and no differences.
bool matches(const QJsonObject& master, bool sharedOnly);

} // namespace ScaleRuns
