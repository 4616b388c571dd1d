#include "app/BlueSkin.h"
#include "app/Startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VYRKIOLinkTool"));
    BlueSkin::apply(app);

    Startup::Options options;
    // Lets a demonstration point the connect dialog at a simulated master.
    const QString address = qEnvironmentVariable("VYRK_MASTER_ADDRESS");
    if (!address.isEmpty())
        options.masterAddress = address;
    Startup startup(std::move(options));
    return startup.run();
}
