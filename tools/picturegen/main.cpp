/*
 * Renders the tool's pictures offscreen and writes them to two folders given on the command line.
 * Master, device and terminal pictures and the splash go to the pictures folder as JPEG, and the
 * logo goes there as PNG. The application icon goes to the icons folder as PNGs in eight sizes
 * plus one SVG text. Each art list from its header's ...Arts() function runs through the matching
 * draw function into save(). A failed write is reported without stopping the run. The exit code is
 * 1 if any write failed and 2 on wrong arguments.
 */
#include "AppIcon.h"
#include "BrandPictures.h"
#include "DevicePictures.h"
#include "MasterPictures.h"
#include "TerminalPictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTextStream>

namespace {

// The file name takes the format in lower case, so "LOGO" with "PNG" becomes LOGO.png in dir. The
// JPG quality check compares the upper-case string, so callers must pass "JPG" exactly.
bool save(const QDir& dir, const QString& name, const char* format, const QImage& image)
{
    const QString file =
        dir.filePath(name + QLatin1Char('.') + QString::fromLatin1(format).toLower());
    QImageWriter writer(file, format);
    if (qstrcmp(format, "JPG") == 0)
        writer.setQuality(92);
    if (!writer.write(image)) {
        QTextStream(stderr) << file << ": " << writer.errorString() << Qt::endl;
        return false;
    }
    QTextStream(stdout) << file << "  " << image.width() << 'x' << image.height() << Qt::endl;
    return true;
}

bool saveText(const QString& file, const QByteArray& text)
{
    QFile out(file);
    // A short write counts as a failure, the same as a failed open.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size()) {
        QTextStream(stderr) << file << ": " << out.errorString() << Qt::endl;
        return false;
    }
    QTextStream(stdout) << file << Qt::endl;
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // Fonts need a platform; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList args = QGuiApplication::arguments();
    // arguments() includes the program name, so three entries mean exactly the two folders.
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: vyrk-picturegen <pictures folder> <icons folder>"
                            << Qt::endl;
        return 2;
    }
    QDir dir(args.at(1));
    QDir icons(args.at(2));
    // mkpath(".") creates the folder and any missing parents, and succeeds when they already
    // exist.
    for (QDir* d : {&dir, &icons}) {
        if (!d->mkpath(QStringLiteral("."))) {
            QTextStream(stderr) << "cannot create " << d->path() << Qt::endl;
            return 1;
        }
    }

    bool ok = true;
    for (const MasterArt& m : masterArts())
        ok = save(dir, m.name, "JPG", drawMaster(m)) && ok;
    for (const DeviceArt& d : deviceArts())
        ok = save(dir, d.name, "JPG", drawDevice(d)) && ok;
    for (const TerminalArt& t : terminalArts())
        ok = save(dir, t.name, "JPG", drawTerminal(t)) && ok;
    ok = save(dir, QStringLiteral("SPLASH"), "JPG", drawSplash()) && ok;
    ok = save(dir, QStringLiteral("LOGO"), "PNG", drawLogo()) && ok;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        ok = save(icons, QString::number(size), "PNG", drawAppIcon(size)) && ok;
    ok = saveText(icons.filePath(QStringLiteral("scalable.svg")), appIconSvg()) && ok;
    return ok ? 0 : 1;
}
