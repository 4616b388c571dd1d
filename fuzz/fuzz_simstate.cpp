// A state file of the simulated master with any content: refused with problems that each name
// the file, or read into a state that is written and read back unchanged, and that a master
// either refuses as another's or takes and saves again in a form it reads back.
#include "sim/SimEngine.h"
#include "sim/SimState.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString name = QStringLiteral("fuzz.json");
    const QString prefix = name + QStringLiteral(": ");
    QStringList problems;
    const std::optional<SimState> state = SimState::fromJson(json, name, &problems);
    if (!state) {
        if (problems.isEmpty())
            __builtin_trap();
        for (const QString& p : problems) {
            if (!p.startsWith(prefix))
                __builtin_trap();
        }
        return 0;
    }
    QStringList again;
    const std::optional<SimState> reread = SimState::fromJson(state->toJson(), name, &again);
    if (!reread || !(*reread == *state))
        __builtin_trap();

    static const SimEngine defaults;
    SimEngine engine = defaults;
    if (!state->mismatches(engine, name).isEmpty())
        return 0;
    state->applyTo(engine);
    if (engine.portFunctionBlock().size() != engine.portFunctionBlockLength())
        __builtin_trap();
    if (!SimState::fromJson(SimState::capture(engine).toJson(), name, &again))
        __builtin_trap();
    return 0;
}
