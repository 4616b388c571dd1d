/*
 * Turns vyrk's command line into a checked CliOptions. parseCliOptions handles help, version and
 * unknown commands itself, then lets QCommandLineParser separate the options from the positional
 * arguments, adding --log only for writing commands and -o only for save. Numeric options go
 * through Checker::value, which wraps number() and writes a "vyrk: ..." message to *err when a
 * check fails. readArguments then checks the command's positional arguments. kCommands feeds both
 * the overview text and each command's argument hint; a new command also needs its own branch in
 * readArguments, or it is checked by the isdu rules.
 */
#include "cli/CliOptions.h"

#include "configuration/ValueText.h"
#include "session/AddressRange.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSet>

#include <array>

namespace {

// One row per command. arguments is the hint shown in the overview, in readArguments' count error
// and in the per-command help synopsis.
struct CommandInfo
{
    const char* name;
    const char* arguments;
    const char* summary;
};

// The order of this table is the order of the overview's command list.
constexpr std::array<CommandInfo, 7> kCommands{{
    {"scan", "RANGE", "Find the masters in an address range (CIDR or first-last)."},
    {"identify", "ADDR...", "Read order number, versions, MAC and network settings."},
    {"save", "ADDR... -o FILE", "Save each master's whole setup to a configuration file."},
    {"diff", "FILE ADDR...", "Compare each master with a configuration file."},
    {"apply", "FILE ADDR...", "Write a configuration file to each master, each write verified."},
    {"isdu", "ADDR PORT read|write INDEX [SUB] [HEX]", "Read or write one device parameter."},
    {"set-network", "ADDR IP MASK GATEWAY", "Write a master's network settings, verified."},
}};

// Exact, case-sensitive match. Returns a pointer into kCommands, or null for an unknown name.
const CommandInfo* commandInfo(const QString& name)
{
    for (const CommandInfo& c : kCommands)
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

QString overview()
{
    QString text = QStringLiteral("Usage: vyrk COMMAND [OPTIONS] ARGUMENTS\n\n"
                                  "Finds and commissions VYRK IO-Link masters over the network.\n\n"
                                  "Commands:\n");
    for (const CommandInfo& c : kCommands)
        text +=
            QStringLiteral("  %1 %2\n      %3\n")
                .arg(QLatin1String(c.name), QLatin1String(c.arguments), QLatin1String(c.summary));
    text += QStringLiteral("\nOptions:\n  --help      this text\n  --version   the program's "
                           "version\n");
    text += QStringLiteral("\n'vyrk COMMAND --help' lists a command's options. Exit codes: 0 ok, "
                           "1 a master failed, 2 usage, 3 differences found, 4 file refused, 5 "
                           "UDP port not available.\n");
    return text;
}

// Accepts decimal, or hexadecimal with a 0x prefix in either case; "0x10" gives 16. The
// 12-character cap is checked after conversion, so "0000000000001" is refused even though its
// value fits. *out is written only on success.
bool number(const QString& text, qint64 low, qint64 high, qint64* out)
{
    bool ok = false;
    const qint64 v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                         ? text.mid(2).toLongLong(&ok, 16)
                         : text.toLongLong(&ok, 10);
    if (!ok || v < low || v > high || text.size() > 12)
        return false;
    *out = v;
    return true;
}

// All checks share one error string. fail overwrites *m_err, so only the latest message survives,
// and it returns false so that checks can chain with && and ||.
class Checker
{
public:
    explicit Checker(QString* err) : m_err(err) {}

    bool fail(const QString& text)
    {
        *m_err = QStringLiteral("vyrk: %1\n").arg(text);
        return false;
    }

    // The quoted text is cut to 40 characters, which keeps the message short whatever the
    // argument's length.
    bool value(const QString& name, const QString& text, qint64 low, qint64 high, qint64* out)
    {
        return number(text, low, high, out) ||
               fail(QStringLiteral("%1 must be a number %2-%3, found '%4'")
                        .arg(name)
                        .arg(low)
                        .arg(high)
                        .arg(text.left(40)));
    }

    bool ipv4(const QString& name, const QString& text, quint32* out)
    {
        return ValueText::parseIpv4(text, out) ||
               fail(QStringLiteral("%1 must be an IPv4 address, found '%2'")
                        .arg(name, text.left(40)));
    }

    // Expands each argument as an AddressRange and appends its addresses in order, skipping any
    // already seen. The total limit counts addresses before duplicates are dropped, so overlapping
    // ranges can be refused although fewer distinct masters would result. out is appended to and
    // stays partly filled on failure.
    bool masters(const QStringList& texts, QList<QHostAddress>* out)
    {
        if (texts.isEmpty())
            return fail(QStringLiteral("no master address given"));
        quint64 total = 0;
        QSet<quint32> seen;
        for (const QString& t : texts) {
            AddressRange range;
            QString error;
            if (!AddressRange::parse(t, &range, &error))
                return fail(error);
            total += range.count();
            if (total > AddressRange::kMaxAddresses)
                return fail(
                    QStringLiteral("more than %1 masters").arg(AddressRange::kMaxAddresses));
            // A master named twice (overlapping ranges) would get two jobs at once.
            for (quint32 i = 0; i < range.count(); ++i) {
                if (!seen.contains(range.at(i))) {
                    seen.insert(range.at(i));
                    out->append(QHostAddress(range.at(i)));
                }
            }
        }
        return true;
    }

private:
    QString* m_err;
};

// Checks the positional arguments of command and fills the matching fields of o. Any command not
// handled by an earlier branch falls through to the isdu rules at the end.
bool readArguments(const QString& command, const QStringList& args, CliOptions* o, Checker& check)
{
    // True when the argument count lies in [low, high]. Otherwise it records a usage message
    // quoting the command's hint; commandInfo(command) cannot be null here because parseCliOptions
    // has already refused unknown commands.
    const auto count = [&](qsizetype low, qsizetype high) {
        return (args.size() >= low && args.size() <= high) ||
               check.fail(QStringLiteral("'%1' takes %2; see 'vyrk %1 --help'")
                              .arg(command, QLatin1String(commandInfo(command)->arguments)));
    };
    if (command == QLatin1String("scan")) {
        if (!count(1, 1))
            return false;
        AddressRange range;
        QString error;
        // Only the raw text is kept. The parsed range serves just to validate it and is then
        // discarded.
        o->range = args[0];
        return AddressRange::parse(args[0], &range, &error) || check.fail(error);
    }
    if (command == QLatin1String("identify") || command == QLatin1String("save"))
        return count(1, 1 << 16) && check.masters(args, &o->masters);
    if (command == QLatin1String("diff") || command == QLatin1String("apply")) {
        if (!count(2, 1 << 16))
            return false;
        o->file = args[0];
        return check.masters(args.mid(1), &o->masters);
    }
    if (command == QLatin1String("set-network")) {
        // Only the first argument is an address, so masters gets exactly one entry before the
        // three IPv4 values are checked.
        return count(4, 4) && check.masters(args.mid(0, 1), &o->masters) &&
               check.ipv4(QStringLiteral("IP"), args[1], &o->ip) &&
               check.ipv4(QStringLiteral("MASK"), args[2], &o->mask) &&
               check.ipv4(QStringLiteral("GATEWAY"), args[3], &o->gateway);
    }
    // isdu ADDR PORT read|write INDEX [SUB] [HEX]
    if (!count(4, 6) || !check.masters(args.mid(0, 1), &o->masters))
        return false;
    qint64 v = 0;
    // Ports 0 to 7 are accepted; "8" fails with "PORT must be a number 0-7, found '8'".
    if (!check.value(QStringLiteral("PORT"), args[1], 0, 7, &v))
        return false;
    o->isduPort = int(v);
    if (args[2] != QLatin1String("read") && args[2] != QLatin1String("write"))
        return check.fail(
            QStringLiteral("expected 'read' or 'write', found '%1'").arg(args[2].left(40)));
    o->isduWrite = args[2] == QLatin1String("write");
    if (!check.value(QStringLiteral("INDEX"), args[3], 0, 65535, &v))
        return false;
    o->isduIndex = quint16(v);
    // rest holds the optional part: [SUB] for a read, and [SUB] HEX for a write.
    const QStringList rest = args.mid(4);
    if (!o->isduWrite && rest.size() > 1)
        return check.fail(QStringLiteral("a read takes INDEX [SUB]"));
    if (o->isduWrite && rest.isEmpty())
        return check.fail(QStringLiteral("a write needs the value as HEX"));
    // For "write 64 2 0A0B", rest is {2, 0A0B}, so SUB is 2 and HEX is the last item. For "write
    // 64 0A0B" there is no SUB, and isduSubindex keeps its default of 0.
    const bool hasSub = o->isduWrite ? rest.size() == 2 : rest.size() == 1;
    if (hasSub) {
        if (!check.value(QStringLiteral("SUB"), rest[0], 0, 255, &v))
            return false;
        o->isduSubindex = quint8(v);
    }
    if (o->isduWrite) {
        const QString hex = rest.last();
        // The length test runs before parsing and refuses more than 464 characters, which is 232
        // bytes at two characters each. An empty result is refused as well.
        if (hex.size() > 2 * 232 || !ValueText::parseHexBytes(hex, &o->isduData) ||
            o->isduData.isEmpty())
            return check.fail(QStringLiteral("HEX must be 1-232 bytes as hexadecimal pairs"));
    }
    return true;
}

} // namespace

int parseCliOptions(const QStringList& arguments, CliOptions* o, QString* out, QString* err)
{
    // With no arguments at all, the overview goes to *err with the usage exit code. An explicit
    // help request sends it to *out with exit 0.
    const QString first = arguments.value(0);
    if (first.isEmpty() || first == QLatin1String("--help") || first == QLatin1String("-h") ||
        first == QLatin1String("help")) {
        (first.isEmpty() ? *err : *out) = overview();
        return first.isEmpty() ? kExitUsage : kExitOk;
    }
    if (first == QLatin1String("--version") || first == QLatin1String("-v")) {
        *out = QStringLiteral("vyrk %1\n").arg(QCoreApplication::applicationVersion());
        return kExitOk;
    }
    const CommandInfo* info = commandInfo(first);
    if (info == nullptr) {
        *err = QStringLiteral("vyrk: unknown command '%1'\n\n").arg(first.left(40)) + overview();
        return kExitUsage;
    }
    // The command is stored before parsing the options, because the option set and the later
    // checks depend on o->command.
    o->command = first;

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(info->summary));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("arguments"), QString(),
                                 QString::fromLatin1(info->arguments));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Print the result as JSON (docs/cli.md)."));
    const QCommandLineOption quiet(QStringLiteral("quiet"),
                                   QStringLiteral("No progress on standard error."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("The masters' TCP port (12345)."),
                                  QStringLiteral("N"), QStringLiteral("12345"));
    const QCommandLineOption udpPort(QStringLiteral("udp-port"),
                                     QStringLiteral("The masters' UDP port (20000)."),
                                     QStringLiteral("N"), QStringLiteral("20000"));
    const QCommandLineOption localUdpPort(
        QStringLiteral("local-udp-port"),
        QStringLiteral("This computer's UDP port for the masters' answers (20000; 0: any)."),
        QStringLiteral("N"), QStringLiteral("20000"));
    const QCommandLineOption tcp(QStringLiteral("tcp"),
                                 QStringLiteral("TCP only; no fallback to UDP."));
    const QCommandLineOption udp(QStringLiteral("udp"),
                                 QStringLiteral("UDP only, with the address registration."));
    // Has no default value here. The default depends on the command and is filled in after
    // parsing.
    const QCommandLineOption timeout(
        QStringLiteral("timeout"),
        QStringLiteral("Time-out of a connection and of each answer, in ms (1000; scan 500)."),
        QStringLiteral("MS"));
    const QCommandLineOption resends(QStringLiteral("resends"),
                                     QStringLiteral("Resends of an unanswered request (2)."),
                                     QStringLiteral("N"), QStringLiteral("2"));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
                                  QStringLiteral("Masters worked on at once (64)."),
                                  QStringLiteral("N"), QStringLiteral("64"));
    const QCommandLineOption log(
        QStringLiteral("log"),
        QStringLiteral("Commissioning log to append writes to (the tool's own by default)."),
        QStringLiteral("FILE"));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("save: the file to write; with several "
                                                   "masters it must hold {address}."),
                                    QStringLiteral("FILE"));
    parser.addOptions({json, quiet, port, udpPort, localUdpPort, tcp, udp, timeout, resends, jobs});
    // Only these commands accept --log, so giving --log to any other command makes parse() fail as
    // an unknown option.
    const bool writes = o->command == QLatin1String("apply") ||
                        o->command == QLatin1String("isdu") ||
                        o->command == QLatin1String("set-network");
    if (writes)
        parser.addOption(log);
    if (o->command == QLatin1String("save"))
        parser.addOption(output);

    // QCommandLineParser expects a program name first, so one is put back in front of the
    // remaining arguments, and the command word itself is dropped.
    QStringList all{QStringLiteral("vyrk")};
    all += arguments.mid(1);
    if (!parser.parse(all)) {
        *err = QStringLiteral("vyrk %1: %2\n").arg(o->command, parser.errorText());
        return kExitUsage;
    }
    // The usage line is rewritten to name the command and its argument hint. If the text does not
    // match, the help is printed unchanged.
    if (parser.isSet(QStringLiteral("help"))) {
        *out = parser.helpText().replace(
            QStringLiteral("vyrk [options] arguments"),
            QStringLiteral("vyrk %1 [options] %2").arg(o->command, QLatin1String(info->arguments)));
        return kExitOk;
    }
    // From here on every failure message lands in *err through check.
    Checker check(err);
    o->json = parser.isSet(json);
    o->quiet = parser.isSet(quiet);
    qint64 v = 0;
    // Both of the masters' ports must be 1-65535. Only --local-udp-port allows 0.
    if (!check.value(QStringLiteral("--port"), parser.value(port), 1, 65535, &v))
        return kExitUsage;
    o->tcpPort = quint16(v);
    if (!check.value(QStringLiteral("--udp-port"), parser.value(udpPort), 1, 65535, &v))
        return kExitUsage;
    o->udpPort = quint16(v);
    if (!check.value(QStringLiteral("--local-udp-port"), parser.value(localUdpPort), 0, 65535, &v))
        return kExitUsage;
    o->localUdpPort = quint16(v);
    // The default time-out is 500 ms for scan and 1000 ms otherwise. --timeout replaces it with a
    // value from 10 to 600000.
    o->timeoutMs = o->command == QLatin1String("scan") ? 500 : 1000;
    if (parser.isSet(timeout)) {
        if (!check.value(QStringLiteral("--timeout"), parser.value(timeout), 10, 600000, &v))
            return kExitUsage;
        o->timeoutMs = int(v);
    }
    if (!check.value(QStringLiteral("--resends"), parser.value(resends), 0, 20, &v))
        return kExitUsage;
    o->resends = int(v);
    if (!check.value(QStringLiteral("--jobs"), parser.value(jobs), 1, 1024, &v))
        return kExitUsage;
    o->jobs = int(v);
    if (parser.isSet(tcp) && parser.isSet(udp)) {
        // fail is called only to record the message; its false result is not needed here.
        check.fail(QStringLiteral("--tcp and --udp exclude each other"));
        return kExitUsage;
    }
    // Giving neither flag selects Auto.
    o->transport = parser.isSet(tcp)   ? MasterSession::Transport::Tcp
                   : parser.isSet(udp) ? MasterSession::Transport::Udp
                                       : MasterSession::Transport::Auto;
    if (writes)
        o->logPath = parser.value(log);
    // The positional arguments are checked last, after every option has passed.
    if (!readArguments(o->command, parser.positionalArguments(), o, check))
        return kExitUsage;
    // -o is checked after the positional arguments because the {address} rule depends on how many
    // masters they named; for example, a range of four addresses with "-o out.json" is refused.
    if (o->command == QLatin1String("save")) {
        o->file = parser.value(output);
        if (o->file.isEmpty()) {
            check.fail(QStringLiteral("save needs -o FILE"));
            return kExitUsage;
        }
        if (o->masters.size() > 1 && !o->file.contains(QLatin1String("{address}"))) {
            check.fail(QStringLiteral("with several masters, -o must hold {address}"));
            return kExitUsage;
        }
    }
    // -1 tells the caller to run the command with o filled in.
    return -1;
}
