/*
 * Parses the command line into a SimConfig and runs either one simulated master or a SimFarm of
 * many, one per address that --bind yields. Each option is checked as it is read, and any bad
 * value ends the program at once through fail() with exit code 2. configFrom builds the config
 * shared by every master, and runFarm then lets the farm derive each master's own config from it.
 * In single mode a detached thread feeds lines of standard input to the host as commands. A signal
 * handler and a polling timer stop the event loop, and the final line reports the request and
 * violation counts.
 */
#include "catalogue/Catalogue.h"
#include "help/BuildVersion.h"
#include "sim/SimAddressRange.h"
#include "sim/SimCommand.h"
#include "sim/SimConfig.h"
#include "sim/SimFarm.h"
#include "sim/SimHost.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// The handler may only write this, because volatile std::sig_atomic_t is the one type a signal
// handler can set portably; the timer in stopOnSignal reads it on the main thread.
volatile std::sig_atomic_t stopRequested = 0;

// Does nothing but set the flag, since almost no Qt or library call is allowed inside a signal
// handler.
void onSignal(int)
{
    stopRequested = 1;
}

// Flushes after every line so that a process reading through a pipe sees each trace line as it is
// printed, not when a buffer fills.
void printLine(const QString& line)
{
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// std::exit runs no destructors of local objects, so this is only called while nothing needs an
// orderly shutdown, either during option parsing or when a start fails.
[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "vyrk-master-sim: %s\n", qPrintable(message));
    std::exit(2);
}

// A "0x" prefix in either case selects hexadecimal; anything else is read as decimal. For example
// "0x1F" gives 31 and "31" gives 31. Text that toUInt rejects, including a value beyond the
// quint32 range, or a value above max ends the program with a message that names the option.
quint32 number(const QString& text, const char* option, quint32 max)
{
    bool ok = false;
    const quint32 value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                              ? text.mid(2).toUInt(&ok, 16)
                              : text.toUInt(&ok, 10);
    if (!ok || value > max)
        fail(QStringLiteral("--%1: \"%2\" is not a number from 0 to %3")
                 .arg(QLatin1String(option), text)
                 .arg(max));
    return value;
}

// Only IPv4 is accepted: toIPv4Address leaves ok false for IPv6 text and for text that is no
// address at all.
quint32 ipv4(const QString& text, const char* option)
{
    bool ok = false;
    const QHostAddress address(text);
    const quint32 value = address.toIPv4Address(&ok);
    if (!ok)
        fail(
            QStringLiteral("--%1: \"%2\" is not an IPv4 address").arg(QLatin1String(option), text));
    return value;
}

// Loads the global model list only for as long as it takes to build the help text, and unloads it
// again before returning. Each entry is shown as its order number followed by its function in
// parentheses.
QString catalogueModels()
{
    InitMasterStationInfo();
    QStringList models;
    for (const TMasterStationInfo& row : *msInfoList)
        models.append(QStringLiteral("%1 (%2)").arg(row.OrderNo, row.Func));
    UnInitMasterStationInfo();
    return models.join(QStringLiteral(", "));
}

// Starts from SimFaults' defaults and overwrites only the options that were given, except the two
// flags duplicate and bad-checksum, which are always assigned and so read false when they are
// absent.
SimFaults faultsFrom(const QCommandLineParser& parser)
{
    SimFaults faults;
    if (parser.isSet(QStringLiteral("ignore-next")))
        faults.ignoreNext =
            int(number(parser.value(QStringLiteral("ignore-next")), "ignore-next", 1000000));
    if (parser.isSet(QStringLiteral("ignore"))) {
        // "A1" ignores every request of function 0xA1, while "A1:05" also requires address 0x05.
        // Three or more fields separated by colons are rejected before anything else is parsed.
        const QStringList parts = parser.value(QStringLiteral("ignore")).split(QLatin1Char(':'));
        if (parts.size() > 2)
            fail(QStringLiteral("--ignore: expected FUNC or FUNC:ADDR in hexadecimal"));
        bool ok = false;
        const uint function = parts.at(0).toUInt(&ok, 16);
        if (!ok || function > 0xFF)
            fail(QStringLiteral("--ignore: \"%1\" is not a hexadecimal byte").arg(parts.at(0)));
        faults.ignoreFunction = quint8(function);
        if (parts.size() == 2) {
            const uint address = parts.at(1).toUInt(&ok, 16);
            if (!ok || address > 0xFF)
                fail(QStringLiteral("--ignore: \"%1\" is not a hexadecimal byte").arg(parts.at(1)));
            faults.ignoreAddress = quint8(address);
        }
    }
    if (parser.isSet(QStringLiteral("drop"))) {
        bool ok = false;
        // The bounds are inclusive, so 0 never drops a request and 1 drops all of them, assuming
        // SimFaults reads the share that way.
        faults.dropShare = parser.value(QStringLiteral("drop")).toDouble(&ok);
        if (!ok || faults.dropShare < 0.0 || faults.dropShare > 1.0)
            fail(QStringLiteral("--drop: expected a share from 0 to 1"));
    }
    if (parser.isSet(QStringLiteral("seed")))
        faults.seed = number(parser.value(QStringLiteral("seed")), "seed", 0xFFFFFFFF);
    if (parser.isSet(QStringLiteral("delay")))
        faults.replyDelayMs = int(number(parser.value(QStringLiteral("delay")), "delay", 600000));
    faults.duplicateResponses = parser.isSet(QStringLiteral("duplicate"));
    if (parser.isSet(QStringLiteral("tcp-chunk")))
        faults.tcpWriteChunk =
            int(number(parser.value(QStringLiteral("tcp-chunk")), "tcp-chunk", 65536));
    if (parser.isSet(QStringLiteral("tcp-close-after")))
        faults.tcpCloseAfterFrames = int(
            number(parser.value(QStringLiteral("tcp-close-after")), "tcp-close-after", 1000000));
    faults.wrongChecksum = parser.isSet(QStringLiteral("bad-checksum"));
    if (parser.isSet(QStringLiteral("garbage")))
        faults.garbageBytes = int(number(parser.value(QStringLiteral("garbage")), "garbage", 4096));
    return faults;
}

// PORT=VALUE of a per-port option; fails on a port outside 0..7.
std::pair<int, QString> portValue(const QString& text, const char* option)
{
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    bool ok = false;
    const int port = equals > 0 ? text.left(equals).toInt(&ok) : -1;
    if (!ok || port < 0 || port >= SimConfig::kPortCount)
        fail(QStringLiteral("--%1: expected PORT=VALUE with PORT 0..7, got \"%2\"")
                 .arg(QLatin1String(option), text));
    return {port, text.mid(equals + 1)};
}

// "F4:4210,54:FF91" (event qualifier and event code in hexadecimal) or "none".
QByteArray detailedStatus(const QString& text)
{
    QByteArray entries;
    if (text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return entries;
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() > SimDevice::kDetailedStatusEntries)
        fail(QStringLiteral("--detailed-status: at most %1 entries")
                 .arg(SimDevice::kDetailedStatusEntries));
    for (const QString& part : parts) {
        const QStringList fields = part.split(QLatin1Char(':'));
        bool okQualifier = false;
        bool okCode = false;
        // When an entry has no colon, value(1) is an empty string, so okCode stays false and the
        // entry fails; an entry with extra fields fails on the size check.
        const uint qualifier = fields.value(0).toUInt(&okQualifier, 16);
        const uint code = fields.value(1).toUInt(&okCode, 16);
        if (fields.size() != 2 || !okQualifier || !okCode || qualifier > 0xFF || code > 0xFFFF)
            fail(QStringLiteral("--detailed-status: expected QQ:CCCC in hexadecimal, got \"%1\"")
                     .arg(part));
        entries.append(char(qualifier));
        entries.append(char(code >> 8));
        entries.append(char(code & 0xFF));
    }
    return entries;
}

// Runs after every --device has been applied, because assigning a device replaces the whole
// SimDevice and would throw away a status that had been set earlier.
void applyDeviceStates(const QCommandLineParser& parser, SimConfig& config)
{
    for (const QString& value : parser.values(QStringLiteral("device-status"))) {
        const auto [port, status] = portValue(value, "device-status");
        config.devices[port].setDeviceStatus(quint8(number(status, "device-status", 255)));
    }
    for (const QString& value : parser.values(QStringLiteral("detailed-status"))) {
        const auto [port, entries] = portValue(value, "detailed-status");
        config.devices[port].setDetailedDeviceStatus(detailedStatus(entries));
    }
}

// When parsing fails, the error text comes from SimAddressRange and is passed on unchanged after
// the option name.
QList<QHostAddress> bindAddresses(const QCommandLineParser& parser)
{
    QString error;
    const std::optional<QList<QHostAddress>> addresses =
        SimAddressRange::parse(parser.value(QStringLiteral("bind")), &error);
    if (!addresses)
        fail(QStringLiteral("--bind: %1").arg(error));
    return *addresses;
}

// Without --models the list holds just --model, which always has a value because a default is set.
// With --models, entries are trimmed, and an empty one such as the middle of "A,,B" ends the
// program.
QStringList modelsFrom(const QCommandLineParser& parser)
{
    if (!parser.isSet(QStringLiteral("models")))
        return {parser.value(QStringLiteral("model"))};
    QStringList models;
    for (const QString& model : parser.value(QStringLiteral("models")).split(QLatin1Char(','))) {
        if (model.trimmed().isEmpty())
            fail(QStringLiteral("--models: expected order numbers separated by commas"));
        models.append(model.trimmed());
    }
    return models;
}

// Returns the configuration of the first master only: its bind address is the first one in the
// list and its order number is the first model. runFarm derives the other masters' configurations
// from this one.
SimConfig configFrom(const QCommandLineParser& parser, const QList<QHostAddress>& addresses)
{
    SimConfig config;
    config.bindAddress = addresses.first();
    config.udpPort = quint16(number(parser.value(QStringLiteral("udp-port")), "udp-port", 65535));
    config.tcpPort = quint16(number(parser.value(QStringLiteral("tcp-port")), "tcp-port", 65535));
    // "udp" serves only UDP, "tcp" serves only TCP, and "both" serves both. Any of the three is
    // accepted in any letter case, since the text is lowered before the check.
    const QString transport = parser.value(QStringLiteral("transport")).toLower();
    if (transport != QLatin1String("udp") && transport != QLatin1String("tcp") &&
        transport != QLatin1String("both"))
        fail(QStringLiteral("--transport: expected udp, tcp or both"));
    config.serveUdp = transport != QLatin1String("tcp");
    config.serveTcp = transport != QLatin1String("udp");

    config.orderNo = modelsFrom(parser).first();
    config.hardwareVersion = parser.value(QStringLiteral("hardware"));
    config.firmwareVersion = parser.value(QStringLiteral("firmware"));
    // With several masters, each one's MAC and reported IP come from its own address, so one value
    // given for all of them is refused rather than silently ignored.
    if (addresses.size() > 1) {
        for (const char* option : {"mac", "ip"}) {
            if (parser.isSet(QLatin1String(option)))
                fail(QStringLiteral("--%1: with several addresses every master has its own, "
                                    "from its address")
                         .arg(QLatin1String(option)));
        }
    }
    if (parser.isSet(QStringLiteral("mac"))) {
        const QString text = parser.value(QStringLiteral("mac"));
        // fromHex skips the colons, so the size check alone would also pass six pairs run
        // together. The split count then requires exactly six colon-separated parts as well.
        const QByteArray mac = QByteArray::fromHex(text.toLatin1());
        if (mac.size() != 6 || text.split(QLatin1Char(':')).size() != 6)
            fail(QStringLiteral("--mac: expected six hex pairs separated by colons"));
        config.mac = mac;
    }
    if (parser.isSet(QStringLiteral("ip")))
        config.ipAddress = ipv4(parser.value(QStringLiteral("ip")), "ip");
    if (parser.isSet(QStringLiteral("mask")))
        config.subnetMask = ipv4(parser.value(QStringLiteral("mask")), "mask");
    if (parser.isSet(QStringLiteral("gateway")))
        config.gateway = ipv4(parser.value(QStringLiteral("gateway")), "gateway");

    // Clears every port first, so that any --device given afterwards fills ports on an otherwise
    // empty master whatever order the options appear in.
    if (parser.isSet(QStringLiteral("no-devices")))
        config.devices.fill(SimDevice());
    for (const QString& value : parser.values(QStringLiteral("device"))) {
        const qsizetype equals = value.indexOf(QLatin1Char('='));
        bool ok = false;
        // Parsed the same way as portValue, but with its own error text that names DEVICE.
        const int port = equals > 0 ? value.left(equals).toInt(&ok) : -1;
        if (!ok || port < 0 || port >= SimConfig::kPortCount)
            fail(QStringLiteral("--device: expected PORT=DEVICE with PORT 0..7, got \"%1\"")
                     .arg(value));
        QString error;
        const std::optional<SimDevice> device =
            SimDevice::fromDescription(value.mid(equals + 1), &error);
        if (!device)
            fail(QStringLiteral("--device: %1").arg(error));
        config.devices[port] = *device;
    }
    applyDeviceStates(parser, config);
    config.faults = faultsFrom(parser);
    config.traceFullHex = parser.isSet(QStringLiteral("full-hex"));
    config.statePath = parser.value(QStringLiteral("state"));
    // Nothing here reads the log; the stop line counts the requests.
    config.requestLogLimit = 0;
    return config;
}

// Lines of standard input go to the host's thread as they arrive; the reader may stay blocked
// in its read when the program ends, so it reaches the application only while one exists.
struct CommandInbox
{
    std::mutex mutex;
    SimHost* host = nullptr;
};

// Reads one byte at a time so that it can stop keeping characters past kKept and still consume the
// rest of an overlong line. The inbox is held by shared_ptr because this thread is detached and
// may outlive runSingle.
void readCommands(std::shared_ptr<CommandInbox> inbox)
{
    // Bounded: the rest of a line over the limit is skipped as it comes, never gathered.
    constexpr std::size_t kKept = 4 * SimCommand::kMaxLineLength;
    std::string line;
    for (;;) {
        line.clear();
        int ch = 0;
        while ((ch = std::cin.get()) != std::char_traits<char>::eof() && ch != '\n') {
            if (line.size() < kKept)
                line.push_back(char(ch));
        }
        // A last line without a newline at the end of input is still delivered before the thread
        // ends; an empty final read ends the thread at once.
        const bool ended = ch == std::char_traits<char>::eof();
        if (ended && line.empty())
            return;
        const QString text = QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
        // Holding the lock across the check and the post means that runSingle, which clears host
        // under the same lock, can never see a job posted after it has done so.
        std::lock_guard lock(inbox->mutex);
        if (inbox->host == nullptr)
            return;
        SimHost* host = inbox->host;
        // The functor runs on the host's thread through its event loop, and takes a copy of the
        // text. Blank lines are dropped there, and every other line's reply is printed.
        QMetaObject::invokeMethod(host, [host, text] {
            if (!text.trimmed().isEmpty())
                printLine(SimCommand::run(*host, text));
        });
        if (ended)
            return;
    }
}

// Tries to raise the soft limit to the hard limit. If getrlimit fails, or the soft limit already
// equals the hard one, nothing is changed, and a failing setrlimit is ignored.
void raiseFileLimit()
{
#ifdef Q_OS_UNIX
    // Two sockets per master and one per client go beyond a common soft limit of 1024.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
#endif
}

void stopOnSignal(QTimer& poll)
{
    // The handlers are installed before the loop starts; after that, the flag is checked every 100
    // ms by a timer that runs on the main thread.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // The timer is the context of the connection, so the lambda stops being called once the
    // caller's timer is destroyed.
    QObject::connect(&poll, &QTimer::timeout, &poll, [] {
        if (stopRequested)
            QCoreApplication::quit();
    });
    poll.start(100);
}

void printDevices(const SimConfig& config)
{
    for (int port = 0; port < SimConfig::kPortCount; ++port)
        printLine(
            QStringLiteral("  port %1: %2").arg(port).arg(config.devices[port].description()));
}

// The host lives on this stack frame, so the inbox pointer must be cleared before the function
// returns, and host.stop() runs before the host is destroyed.
int runSingle(QCoreApplication& app, const SimConfig& config, bool quiet)
{
    SimHost host(config);
    QObject::connect(&host, &SimHost::trace, &app, printLine);
    QObject::connect(&host, &SimHost::stateProblem, &app, [](const QString& message) {
        std::fprintf(stderr, "vyrk-master-sim: %s\n", qPrintable(message));
    });
    // Quiet mode keeps the start and stop lines, which are printed directly, and silences only the
    // host's per-request trace.
    host.setTraceEnabled(!quiet);
    // Checked before start() because the start may create the state file when it is missing, and
    // the state line has to say whether it was loaded or created.
    const bool stateExisted = !config.statePath.isEmpty() && QFileInfo::exists(config.statePath);
    QString error;
    if (!host.start(&error))
        fail(error);

    printLine(QStringLiteral("vyrk-master-sim: %1 (%2), hardware \"%3\", firmware \"%4\"")
                  .arg(config.orderNo, SimConfig::channelKind(config.orderNo),
                       config.hardwareVersion, config.firmwareVersion));
    // The port numbers are taken from the host rather than from the config, so the lines show the
    // ports the host reports once it has started.
    if (config.serveUdp)
        printLine(QStringLiteral("  udp %1:%2 (SLMP envelope, answers after registration)")
                      .arg(config.bindAddress.toString())
                      .arg(host.udpPort()));
    if (config.serveTcp)
        printLine(QStringLiteral("  tcp %1:%2 (bare frames)")
                      .arg(config.bindAddress.toString())
                      .arg(host.tcpPort()));
    printDevices(config);
    if (!config.statePath.isEmpty())
        printLine(QStringLiteral("  state %1 (%2)")
                      .arg(config.statePath,
                           stateExisted ? QStringLiteral("loaded") : QStringLiteral("created")));

    auto inbox = std::make_shared<CommandInbox>();
    inbox->host = &host;
    // Only single mode reads standard input, since its commands change the devices of one master.
    std::thread(readCommands, inbox).detach();

    QTimer poll;
    stopOnSignal(poll);
    const int result = app.exec();
    {
        // After this block the reader thread returns at its next line instead of posting to the
        // host, which is about to stop.
        std::lock_guard lock(inbox->mutex);
        inbox->host = nullptr;
    }
    host.stop();
    printLine(QStringLiteral("vyrk-master-sim: stopped, %1 requests, %2 violations")
                  .arg(host.requestCount())
                  .arg(host.violationCount()));
    return result;
}

// The config is taken by value because its statePath is moved into the farm as a folder and then
// cleared in this copy.
int runFarm(QCoreApplication& app, SimConfig config, const QList<QHostAddress>& addresses,
            const QStringList& models, bool quiet)
{
    raiseFileLimit();
    SimFarm farm;
    farm.setModels(models);
    // With several masters --state names a folder with one file per address.
    farm.setStateFolder(config.statePath);
    config.statePath.clear();
    QObject::connect(&farm, &SimFarm::trace, &app, printLine);
    QObject::connect(&farm, &SimFarm::stateProblem, &app, [](const QString& message) {
        std::fprintf(stderr, "vyrk-master-sim: %s\n", qPrintable(message));
    });
    farm.setTraceEnabled(!quiet);
    int statesFound = 0;
    // Counts existing state files before start() for the same reason as in runSingle: starting
    // creates the files that are missing, so this count is the number that were loaded.
    for (int index = 0; index < addresses.size(); ++index) {
        const QString path = farm.masterConfig(config, addresses.at(index), index).statePath;
        statesFound += !path.isEmpty() && QFileInfo::exists(path) ? 1 : 0;
    }
    QString error;
    if (!farm.start(addresses, config, &error))
        fail(error);

    printLine(QStringLiteral("vyrk-master-sim: %1 masters on %2-%3 (%4 worker threads), "
                             "hardware \"%5\", firmware \"%6\"")
                  .arg(farm.size())
                  .arg(addresses.first().toString(), addresses.last().toString())
                  .arg(farm.workerCount())
                  .arg(config.hardwareVersion, config.firmwareVersion));
    for (int index = 0; index < farm.size(); ++index) {
        const SimHost* host = farm.master(index);
        // The model is derived again per index through masterConfig, because that is where each
        // master is given its entry of the models list.
        const QString model = farm.masterConfig(config, host->bindAddress(), index).orderNo;
        printLine(QStringLiteral("  %1: %2 (%3), udp %4, tcp %5")
                      .arg(host->bindAddress().toString(), model, SimConfig::channelKind(model))
                      .arg(host->udpPort())
                      .arg(host->tcpPort()));
    }
    printDevices(config);
    // The first master's path lies inside the state folder, so absolutePath() of that file gives
    // the folder to print.
    const QString folder = farm.masterConfig(config, addresses.first(), 0).statePath;
    if (!folder.isEmpty())
        printLine(QStringLiteral("  state folder %1 (%2 loaded, %3 created)")
                      .arg(QFileInfo(folder).absolutePath())
                      .arg(statesFound)
                      .arg(farm.size() - statesFound));

    QTimer poll;
    stopOnSignal(poll);
    const int result = app.exec();
    // The counts are read before farm.stop() and printed after it.
    const quint64 requests = farm.requestCount();
    const int violations = farm.violationCount();
    farm.stop();
    printLine(QStringLiteral("vyrk-master-sim: stopped, %1 masters, %2 requests, %3 violations")
                  .arg(addresses.size())
                  .arg(requests)
                  .arg(violations));
    return result;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vyrk-master-sim"));
    BuildVersion::applyToApplication();

    // A default-constructed SimConfig supplies the default values shown in the help text and used
    // as option defaults, so the two can never drift apart.
    const SimConfig defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A simulated IO-Link master for VYRKIOLinkTool: answers the tool's requests "
                       "over UDP (SLMP envelope; only after an address registration) and TCP "
                       "(bare frames), keeps what is written, checks every request strictly "
                       "and prints one line per request and response. Commands on standard "
                       "input change the devices of a single master while it runs: \"device "
                       "PORT DEVICE\" (DEVICE as --device: none, a product ID, "
                       "foreign:VVVV:Name), \"status PORT N\" (DeviceStatus, 0 OK to 4 "
                       "failure), \"help\"."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("bind"),
         QStringLiteral("Local address to serve on (default %1), or one master on each of many: "
                        "FIRST-LAST (e.g. 127.0.1.1-127.0.1.200) or a network such as "
                        "127.0.1.0/24 (without its network and broadcast addresses), at most %2. "
                        "Each is an independent master with its own state, sockets and faults; "
                        "its MAC ends in its address's last three bytes and it reports its "
                        "address as its IP address.")
             .arg(defaults.bindAddress.toString())
             .arg(SimAddressRange::kMaxAddresses),
         QStringLiteral("address"), defaults.bindAddress.toString()},
        {QStringLiteral("udp-port"), QStringLiteral("UDP port (default %1).").arg(defaults.udpPort),
         QStringLiteral("port"), QString::number(defaults.udpPort)},
        {QStringLiteral("tcp-port"), QStringLiteral("TCP port (default %1).").arg(defaults.tcpPort),
         QStringLiteral("port"), QString::number(defaults.tcpPort)},
        {QStringLiteral("transport"),
         QStringLiteral("Transports to serve: udp, tcp or both (default both)."),
         QStringLiteral("which"), QStringLiteral("both")},
        {QStringLiteral("model"),
         QStringLiteral("Order number to report. Known: %1. Any other is served as given, as an "
                        "IO-Link master. Default %2.")
             .arg(catalogueModels(), defaults.orderNo),
         QStringLiteral("order-no"), defaults.orderNo},
        {QStringLiteral("models"),
         QStringLiteral("Order numbers separated by commas, given to the masters of --bind in "
                        "turn (e.g. QMPL10,QMPI10,QMEL10); replaces --model."),
         QStringLiteral("list")},
        {QStringLiteral("hardware"),
         QStringLiteral("Hardware version text (default \"%1\").").arg(defaults.hardwareVersion),
         QStringLiteral("text"), defaults.hardwareVersion},
        {QStringLiteral("firmware"),
         QStringLiteral("Firmware version text (default \"%1\").").arg(defaults.firmwareVersion),
         QStringLiteral("text"), defaults.firmwareVersion},
        {QStringLiteral("mac"), QStringLiteral("MAC address (default 02:00:56:59:52:4B)."),
         QStringLiteral("mac")},
        {QStringLiteral("ip"),
         QStringLiteral("Reported IP address (only stored; default 192.168.0.2)."),
         QStringLiteral("address")},
        {QStringLiteral("mask"), QStringLiteral("Reported subnet mask (default 255.255.255.0)."),
         QStringLiteral("address")},
        {QStringLiteral("gateway"), QStringLiteral("Reported gateway (default 192.168.0.1)."),
         QStringLiteral("address")},
        {QStringLiteral("device"),
         QStringLiteral("Device on a port, repeatable. DEVICE is none, a product ID of the maker "
                        "(vendor 0B7D; e.g. QS1712 or \"QS1310 with QS0410\"), or "
                        "foreign:VVVV:Product name for another vendor ID (hex). Defaults: "
                        "0=QS0410 1=QS1310 2=\"QS1310 with QS0410\" 3=QS1712 "
                        "4=foreign:0001:PS-100 pressure sensor, 5-7 empty."),
         QStringLiteral("port=device")},
        {QStringLiteral("device-status"),
         QStringLiteral("DeviceStatus (ISDU 0x24) of the device on a port, repeatable, after "
                        "--device: 0 OK, 1 maintenance required, 2 outside its specified range, "
                        "3 functional check, 4 failure. Default 0."),
         QStringLiteral("port=status")},
        {QStringLiteral("detailed-status"),
         QStringLiteral("DetailedDeviceStatus (ISDU 0x25) of the device on a port, repeatable, "
                        "after --device: up to 4 entries QQ:CCCC (event qualifier and event "
                        "code, hexadecimal) separated by commas, e.g. 3=F4:4210,54:8C40, or "
                        "none."),
         QStringLiteral("port=entries")},
        {QStringLiteral("no-devices"),
         QStringLiteral("Start with every port empty (before --device).")},
        {QStringLiteral("ignore-next"), QStringLiteral("Fault: ignore the next N requests."),
         QStringLiteral("n")},
        {QStringLiteral("ignore"),
         QStringLiteral("Fault: ignore every request of function FUNC, optionally only with "
                        "address/item ADDR (hex, e.g. A1 or 00:01)."),
         QStringLiteral("func[:addr]")},
        {QStringLiteral("drop"),
         QStringLiteral("Fault: lose this share (0..1) of requests at random."),
         QStringLiteral("share")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the random faults (default 1)."),
         QStringLiteral("n")},
        {QStringLiteral("delay"), QStringLiteral("Fault: answer after this many milliseconds."),
         QStringLiteral("ms")},
        {QStringLiteral("duplicate"), QStringLiteral("Fault: send every response twice.")},
        {QStringLiteral("tcp-chunk"),
         QStringLiteral("Fault: split TCP responses into writes of at most N bytes."),
         QStringLiteral("n")},
        {QStringLiteral("tcp-close-after"),
         QStringLiteral("Fault: close a TCP connection after it carried N requests."),
         QStringLiteral("n")},
        {QStringLiteral("bad-checksum"), QStringLiteral("Fault: answer with a wrong checksum.")},
        {QStringLiteral("garbage"),
         QStringLiteral("Fault: send N random bytes before every response."), QStringLiteral("n")},
        {QStringLiteral("full-hex"), QStringLiteral("Print long frames in full.")},
        {QStringLiteral("quiet"),
         QStringLiteral("Print no line per request, only the start and stop lines.")},
        {QStringLiteral("state"),
         QStringLiteral(
             "Keep what a tool writes (MAC, network settings, port-function block, the devices' "
             "ISDU values) in FILE across restarts: loaded at start, created from the options "
             "when missing, rewritten shortly after every write and on exit. A damaged file, or "
             "one saved for another --model or other --device settings, stops the start and is "
             "left as it is. FILE is JSON: {\"format\": \"vyrk-master-sim-state\", "
             "\"version\": 1, \"model\": ORDER-NO, \"mac\": \"02:00:56:59:52:4B\", "
             "\"network\": {\"ip\", \"mask\", \"gateway\": dotted IPv4}, "
             "\"portFunctionBlock\": hex (32 or 224 bytes), \"ports\": 8 x {\"device\": "
             "as --device, \"isdu\": [{\"index\": 0-65535, \"subindex\": 0-255, "
             "\"value\": hex, at most 255 bytes}]}}; see docs/simulated-master.md. With several "
             "addresses FILE is a folder (created when missing) holding one such file per "
             "master, named ADDRESS.json."),
         QStringLiteral("file")},
    });
    // process() handles --help and --version itself and exits; it also exits on an unknown option.
    parser.process(app);
    const QStringList stray = parser.positionalArguments();
    if (!stray.isEmpty())
        fail(QStringLiteral("unexpected argument \"%1\"").arg(stray.first()));

    // The address list decides the mode: one address runs a single host, more than one runs the
    // farm.
    const QList<QHostAddress> addresses = bindAddresses(parser);
    const SimConfig config = configFrom(parser, addresses);
    const bool quiet = parser.isSet(QStringLiteral("quiet"));
    if (addresses.size() == 1)
        return runSingle(app, config, quiet);
    return runFarm(app, config, addresses, modelsFrom(parser), quiet);
}
