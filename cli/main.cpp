// vyrk: finds and commissions masters from the command line, without a display.
#include "cli/CliOptions.h"
#include "cli/CliRun.h"
#include "help/BuildVersion.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The same names as the windows: the commissioning log and the IODDs are shared.
    QCoreApplication::setApplicationName(QStringLiteral("VYRKIOLinkTool"));
    BuildVersion::applyToApplication();

    CliOptions options;
    QString out;
    QString err;
    const int early = parseCliOptions(app.arguments().mid(1), &options, &out, &err);
    if (early >= 0) {
        std::fputs(out.toLocal8Bit().constData(), stdout);
        std::fputs(err.toLocal8Bit().constData(), stderr);
        return early;
    }
    CliRun run(options);
    QObject::connect(
        &run, &CliRun::finished, &app, [](int code) { QCoreApplication::exit(code); },
        Qt::QueuedConnection);
    run.start();
    return QCoreApplication::exec();
}
