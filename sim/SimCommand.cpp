/*
 * Parses one input line of the simulated master into a change on SimHost and returns the reply
 * text. Words are split on runs of blanks, and the command word is compared without regard to
 * case. Problems that SimHost reports come back after "error: ".
 */
#include "sim/SimCommand.h"

#include "sim/SimHost.h"

#include <QRegularExpression>

namespace {

QString error(const QString& why)
{
    return QStringLiteral("error: ") + why;
}

int portOf(const QString& text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok ? port : -1;
}

} // namespace

QString SimCommand::helpText()
{
    return QStringLiteral("commands: device PORT none|PRODUCT-ID|foreign:VVVV:Name; "
                          "status PORT 0-4 (DeviceStatus); help");
}

QString SimCommand::run(SimHost& host, const QString& line)
{
    // Checked before trimming, so leading and trailing blanks count toward the limit.
    if (line.size() > kMaxLineLength)
        return error(QStringLiteral("line longer than %1 characters").arg(kMaxLineLength));
    const QString text = line.trimmed();
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")));
    const QString command = words.value(0).toLower();
    // An empty or blank line splits into one empty word and so gets the help text.
    if (command == QLatin1String("help") || command.isEmpty())
        return helpText();
    if (command == QLatin1String("device")) {
        if (words.size() < 3)
            return error(QStringLiteral("expected: device PORT DEVICE"));
        // A port that is not a number is passed on as -1, and the problem text from setDevice
        // becomes the reply.
        const int port = portOf(words[1]);
        // The description is the rest of the line: product IDs and names may hold blanks.
        const QString description =
            text.section(QRegularExpression(QStringLiteral("\\s+")), 2).trimmed();
        QString problem;
        if (!host.setDevice(port, description, &problem))
            return error(problem);
        return QStringLiteral("port %1: %2").arg(port).arg(description);
    }
    if (command == QLatin1String("status")) {
        bool ok = false;
        const int status = words.value(2).toInt(&ok);
        // Exactly three words: "status 2 1 x" is refused as well.
        if (words.size() != 3 || !ok)
            return error(QStringLiteral("expected: status PORT N"));
        const int port = portOf(words[1]);
        QString problem;
        if (!host.setDeviceStatus(port, status, &problem))
            return error(problem);
        return QStringLiteral("port %1: DeviceStatus %2").arg(port).arg(status);
    }
    return error(QStringLiteral("unknown command \"%1\"; %2").arg(command.left(32), helpText()));
}
