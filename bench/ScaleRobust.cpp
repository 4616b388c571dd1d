// The check under losses of the many-masters benchmark: apply and save over 200 simulated
// masters that each lose a share of the requests, then, against the same masters restarted
// from their state files without losses, vyrk diff of the applied file and of every saved
// file. A master is correct, reported failed, or silently wrong: ok by vyrk's account, yet
// different from the file.
#include "bench/FarmProcess.h"
#include "bench/ScaleRuns.h"

#include <QDir>
#include <QHostAddress>
#include <QJsonObject>

#include <cstdio>

using namespace ScaleRuns;

namespace {

constexpr int kMasters = 200;

// Counts one command's outcome over all masters. silentlyWrong keeps the addresses themselves so
// they can be printed.
struct Tally
{
    int correct = 0;
    int reportedFailed = 0;
    int failedYetCorrect = 0; // reported failed, but the master matches the file after all
    int withNotes = 0;        // ok, with something left out
    QStringList silentlyWrong;

    void print(const char* what, double ms) const
    {
        std::printf("  %s: %.0f ms; correct %d, reported failed %d (of which %d match the file "
                    "anyway), silently wrong %lld%s%s\n",
                    what, ms, correct, reportedFailed, failedYetCorrect,
                    static_cast<long long>(silentlyWrong.size()),
                    silentlyWrong.isEmpty() ? "" : ": ",
                    qPrintable(silentlyWrong.join(QStringLiteral(", "))));
        if (withNotes > 0)
            std::printf("  %s: %d ok with notes of what was left out\n", what, withNotes);
    }
};

// Sorts one master into correct, silently wrong or reported failed; the two other counters overlap
// these. Example: ok false with matching true adds to both reportedFailed and failedYetCorrect.
void count(Tally* tally, const QString& address, bool ok, bool matching, bool notes)
{
    if (ok && matching)
        ++tally->correct;
    else if (ok)
        tally->silentlyWrong << address;
    else
        ++tally->reportedFailed;
    tally->failedYetCorrect += !ok && matching ? 1 : 0;
    tally->withNotes += ok && notes ? 1 : 0;
}

} // namespace

// Runs apply and save once per seed against a farm that drops the given share of requests. It then
// checks the results against the same masters, restarted from their state files without losses.
// Returns 0 only when no master was silently wrong under any seed; returns 1 otherwise, or when a
// farm fails to start or vyrk lists fewer masters than expected.
int robust(const Setup& s, double drop, const QList<int>& seeds)
{
    const QString range = rangeOf(kMasters);
    const QString b = s.dir + QStringLiteral("/b.json");
    const QString log = s.dir + QStringLiteral("/log.jsonl");
    bool clean = true;
    for (int seed : seeds) {
        const QString state = s.dir + QStringLiteral("/state-%1").arg(seed);
        const QString saved = s.dir + QStringLiteral("/robust-%1").arg(seed);
        QDir().mkpath(saved);
        FarmProcess lossy(s.sim);
        // The state path lets the second farm below start from what this lossy farm held when it
        // was stopped.
        if (!lossy.start(farmArguments(s, kMasters)
                         << QStringLiteral("--drop") << QString::number(drop)
                         << QStringLiteral("--seed") << QString::number(seed)
                         << QStringLiteral("--state") << state)) {
            std::fprintf(stderr, "bench_scale: %s\n", qPrintable(lossy.error()));
            return 1;
        }
        // Every master starts as file A; B differs in every port.
        const ChildRun apply =
            vyrk(s, {QStringLiteral("apply"), b, range, QStringLiteral("--log"), log});
        // The output pattern contains {address}; each saved master's own file name is read back
        // from the run's JSON below.
        const ChildRun save = vyrk(s, {QStringLiteral("save"), range, QStringLiteral("-o"),
                                       saved + QStringLiteral("/{address}.json")});
        // The lossy farm is stopped before a farm with the same addresses and ports starts from
        // its state.
        lossy.stop();

        FarmProcess farm(s.sim);
        if (!farm.start(farmArguments(s, kMasters) << QStringLiteral("--state") << state)) {
            std::fprintf(stderr, "bench_scale: %s\n", qPrintable(farm.error()));
            return 1;
        }
        const QJsonArray applied = mastersOf(apply);
        // Diffing B against the restarted masters shows what apply really left on each one.
        const QJsonArray afterApply = mastersOf(vyrk(s, {QStringLiteral("diff"), b, range}));
        const QJsonArray savedMasters = mastersOf(save);
        if (applied.size() != kMasters || afterApply.size() != kMasters ||
            savedMasters.size() != kMasters) {
            std::fprintf(stderr, "bench_scale: vyrk did not list every master (seed %d)\n", seed);
            return 1;
        }
        Tally applyTally;
        Tally saveTally;
        // Entries are paired by index across the three lists, so the lists are taken to be in the
        // same master order.
        for (int i = 0; i < kMasters; ++i) {
            const QJsonObject a = applied.at(i).toObject();
            const QString address = a.value(QLatin1String("address")).toString();
            count(&applyTally, address, a.value(QLatin1String("ok")).toBool(),
                  matches(afterApply.at(i).toObject(), true), false);
            const QJsonObject m = savedMasters.at(i).toObject();
            const bool ok = m.value(QLatin1String("ok")).toBool();
            bool matching = false;
            // A failed save leaves matching false, so it can never count toward failedYetCorrect.
            if (ok) {
                const QJsonArray d =
                    mastersOf(vyrk(s, {QStringLiteral("diff"),
                                       m.value(QLatin1String("file")).toString(), address}));
                matching = d.size() == 1 && matches(d.at(0).toObject(), false);
            }
            count(&saveTally, address, ok, matching,
                  !m.value(QLatin1String("notes")).toArray().isEmpty());
        }
        farm.stop();
        std::printf("%d masters losing %.0f %% of requests (seed %d), vyrk's default time-out "
                    "and resends:\n",
                    kMasters, drop * 100, seed);
        applyTally.print("apply", apply.wallMs);
        saveTally.print("save", save.wallMs);
        std::fflush(stdout);
        // A single seed with a silently wrong master makes the whole run fail, though the later
        // seeds still run.
        clean = clean && applyTally.silentlyWrong.isEmpty() && saveTally.silentlyWrong.isEmpty();
    }
    return clean ? 0 : 1;
}
