/*
 * Entry point of the screenshot tool. It pins the platform and the fonts so reruns give the same
 * pixels, and reads the model option and the single output folder. It then applies the skin and
 * hands over to ScreenshotSession, whose run() result becomes the exit code.
 */
#include "ScreenshotSession.h"

#include "app/BlueSkin.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFontDatabase>
#include <QTextStream>

int main(int argc, char* argv[])
{
    // Never on a desktop: its plugin, scaling and theme would change the pictures.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Removes any scale factor in the caller's environment before QApplication is built, so
    // grabbed pixels are not scaled.
    qunsetenv("QT_SCALE_FACTOR");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VYRKIOLinkTool"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Saves pictures of the tool's windows, connected to a simulated master "
                       "on 127.0.0.2, as PNG files."));
    parser.addHelpOption();
    const QCommandLineOption model(QStringLiteral("model"),
                                   QStringLiteral("Order number of the simulated master."),
                                   QStringLiteral("order-number"), QStringLiteral("QMPL10"));
    parser.addOption(model);
    parser.addPositionalArgument(QStringLiteral("output-dir"),
                                 QStringLiteral("Folder the pictures are written to."));
    parser.process(app);
    // Exactly one output folder is required; showHelp() prints the usage and exits with code 2.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    // The same faces on every machine, so that a rerun changes no pixel. The skin puts them
    // in for the faces the windows ask for.
    const QStringList families = QFontDatabase::families();
    for (const QString& face :
         {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans Condensed")}) {
        // A missing face ends the run with 1 before any window is built, rather than letting
        // another font change the pictures.
        if (!families.contains(face)) {
            QTextStream(stderr) << "vyrk-screenshots: the font " << face << " is missing\n";
            return 1;
        }
    }
    // Tahoma only draws a warning, because it is used whenever it is installed.
    if (families.contains(QStringLiteral("Tahoma")))
        QTextStream(stderr) << "vyrk-screenshots: Tahoma is installed and used; the pictures "
                               "will differ from those made without it\n";
    BlueSkin::apply(app);

    ScreenshotSession::Options options;
    options.model = parser.value(model);
    options.outputDir = QDir(parser.positionalArguments().constFirst());
    // run() returns 0 only when every picture was written and the master logged no faulty request.
    ScreenshotSession session(options);
    return session.run();
}
