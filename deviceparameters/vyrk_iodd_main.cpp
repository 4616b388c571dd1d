// vyrk-iodd: checks IODD files and imports them into the store the tool's Parameters page
// reads, from the command line.
#include "deviceparameters/IoddParser.h"
#include "deviceparameters/IoddStore.h"
#include "help/BuildVersion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

// Writes the line in the local 8-bit encoding, then a newline, to whichever stream is given, so
// problems and results can go to different streams.
void print(FILE* to, const QString& line)
{
    std::fputs(qPrintable(line), to);
    std::fputc('\n', to);
}

int check(const QString& path)
{
    QFile file(path);
    // A file larger than IoddStore::kMaxFileBytes gets the same message as one that cannot be
    // opened, and is never read into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > IoddStore::kMaxFileBytes) {
        print(stderr, QStringLiteral("%1: cannot read the file").arg(path));
        return 1;
    }
    const IoddParseResult r = IoddParser::parse(file.readAll(), path);
    // Every problem is printed before the result is judged: fatal ones to stderr, the rest to
    // stdout, so non-fatal problems also show for a file that passes.
    for (const IoddProblem& p : r.problems)
        print(p.fatal ? stderr : stdout, p.toString());
    if (!r.ok())
        return 1;
    // The vendor ID is padded to 4 hex digits and the device ID to 6, so a vendor ID of 0x1A
    // prints as 001a.
    print(stdout, QStringLiteral("%1: vendor ID %2, device ID %3, %4 variables")
                      .arg(path)
                      .arg(r.document.vendorId, 4, 16, QLatin1Char('0'))
                      .arg(r.document.deviceId, 6, 16, QLatin1Char('0'))
                      .arg(r.document.variables.size()));
    // One line per variable: index as 4 hex digits, name, group in brackets, type name (empty when
    // the variable has no type), then access.
    for (const ParameterVariable& v : r.document.variables)
        print(stdout, QStringLiteral("  0x%1 %2 [%3] %4 (%5)")
                          .arg(v.index, 4, 16, QLatin1Char('0'))
                          .arg(v.name, v.group, v.type ? v.type->typeName() : QString(),
                               ParameterVariable::accessText(v.access)));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The tool's name, so that imports land where the tool looks.
    QCoreApplication::setApplicationName(QStringLiteral("VYRKIOLinkTool"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Checks IODD files (XML or zip packages) or imports them into the store "
                       "of VYRKIOLinkTool's Parameters page."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("check or import"));
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("IODD files"),
                                 QStringLiteral("files..."));
    // The default is computed while the application name is still the tool's.
    parser.addOption({QStringLiteral("store"),
                      QStringLiteral("Store folder (default %1).").arg(IoddStore::defaultFolder()),
                      QStringLiteral("folder"), IoddStore::defaultFolder()});
    // --version names this program; the store keeps following the tool's name.
    BuildVersion::applyToApplication();
    // The name changes only around process(), which handles --help and --version itself, so they
    // name this program; it is set back before the store is made, which follows the tool's name.
    QCoreApplication::setApplicationName(QStringLiteral("vyrk-iodd"));
    parser.process(app);
    QCoreApplication::setApplicationName(QStringLiteral("VYRKIOLinkTool"));
    const QStringList args = parser.positionalArguments();
    // value(0) gives an empty string when there are no arguments, so the test below refuses that
    // case too.
    const QString command = args.value(0);
    // A command needs at least one file after it; showHelp prints the help and ends the process
    // with exit code 2.
    if (args.size() < 2 ||
        (command != QLatin1String("check") && command != QLatin1String("import")))
        parser.showHelp(2);
    const IoddStore store(parser.value(QStringLiteral("store")));
    int failures = 0;
    // Each file is handled on its own, so one failure does not stop the rest; each counts once.
    for (const QString& path : args.mid(1)) {
        if (command == QLatin1String("check")) {
            failures += check(path);
            continue;
        }
        const IoddStore::Imported imported = store.importFile(path);
        if (!imported.ok()) {
            print(stderr, imported.error);
            ++failures;
        } else {
            print(stdout, QStringLiteral("%1 -> %2").arg(path, imported.storedPath));
        }
    }
    // Exit code 1 when any file failed, 0 only when all passed.
    return failures == 0 ? 0 : 1;
}
