#include "app/BlueSkin.h"
#include "app/FirstPaintExit.h"
#include "app/InstanceLock.h"
#include "app/Startup.h"

#include <QApplication>
#include <QLoggingCategory>

#include <memory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VYRKIOLinkTool"));
    // Start-up timing (scripts/perf.sh): end once the connect dialog has been drawn.
    std::unique_ptr<FirstPaintExit> exitAfterPaint;
    if (qEnvironmentVariableIsSet("VYRK_EXIT_AFTER_FIRST_PAINT"))
        exitAfterPaint = std::make_unique<FirstPaintExit>(QStringLiteral("FrmSplash"));
    BlueSkin::apply(app);
    InstanceLock instance;
    if (!instance.tryLock()) {
        InstanceLock::reportAlreadyRunning();
        return 1;
    }

    Startup::Options options;
    // Lets a demonstration point the connect dialog at a simulated master.
    const QString address = qEnvironmentVariable("VYRK_MASTER_ADDRESS");
    if (!address.isEmpty())
        options.masterAddress = address;
    // A configuration file named on the command line is shown until a master is connected.
    const QStringList arguments = QApplication::arguments();
    for (const QString& argument : arguments.mid(1)) {
        if (!argument.startsWith(QLatin1Char('-'))) {
            options.configurationFile = argument;
            break;
        }
    }
    // Every frame sent and received, in words and hex, on standard error.
    if (arguments.contains(QLatin1String("--trace")))
        QLoggingCategory::setFilterRules(QStringLiteral("vyrk.link.frames.debug=true"));
    Startup startup(std::move(options));
    return startup.run();
}
