// A configuration file of any content: the reader either refuses it with problems that each
// name a place, or returns a configuration that is written and read back unchanged and that
// compares equal to itself.
#include "configuration/ConfigurationDiff.h"
#include "configuration/ConfigurationReader.h"
#include "configuration/ConfigurationWriter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString name = QStringLiteral("fuzz.json");
    const ConfigurationReadResult r = ConfigurationReader::fromJson(json, name);
    if (!r.ok()) {
        for (const ConfigurationProblem& p : r.problems) {
            if (p.file != name || p.path.isEmpty() || p.message.isEmpty())
                __builtin_trap();
        }
        if (r.problems.size() > JsonChecker::kMaxProblems + 1)
            __builtin_trap();
        return 0;
    }
    const ConfigurationReadResult again =
        ConfigurationReader::fromJson(ConfigurationWriter::toJson(r.configuration), name);
    if (!again.ok() || !(again.configuration == r.configuration))
        __builtin_trap();
    if (!ConfigurationDiff::compare(r.configuration, again.configuration).isEmpty())
        __builtin_trap();
    // What an apply would write stays within the block's wire form.
    const QByteArray block = r.configuration.block().toBytes();
    if (block.size() != (r.configuration.blockHasEntries ? 224 : 32))
        __builtin_trap();
    return 0;
}
