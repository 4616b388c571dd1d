#include "app/BlueSkin.h"
#include "app/FirstPaintExit.h"
#include "app/InstanceLock.h"
#include "app/Startup.h"
#include "app/ToolCommandLine.h"
#include "help/ApplicationIdentity.h"
#include "help/BuildVersion.h"

#include <QApplication>
#include <QLoggingCategory>

#include <future>
#include <memory>

int main(int argc, char* argv[])
{
    if (ToolCommandLine::asksForTextOnly(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("VYRKIOLinkTool"));
        BuildVersion::applyToApplication();
        ToolCommandLine().process(app);
        return 0;
    }
    QApplication app(argc, argv);
    // Decoded beside everything up to the connect dialog's creation.
    std::shared_future<QImage> splashPicture =
        std::async(std::launch::async, &TFrmSplash::decodePicture).share();
    QApplication::setApplicationName(QStringLiteral("VYRKIOLinkTool"));
    ApplicationIdentity::apply();
    ToolCommandLine commandLine;
    commandLine.process(app);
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
    options.configurationFile = commandLine.configurationFile();
    // Every frame sent and received, in words and hex, on standard error.
    if (commandLine.trace())
        QLoggingCategory::setFilterRules(QStringLiteral("vyrk.link.frames.debug=true"));
    options.splashPicture = splashPicture;
    Startup startup(std::move(options));
    return startup.run();
}
