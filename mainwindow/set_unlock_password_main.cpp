// Changes the password that unlocks the MAC-address write for the current user.
//   vyrk-set-unlock-password            reads the new password from stdin (one line)
//   vyrk-set-unlock-password --reset    returns to the default password

#include "help/BuildVersion.h"
#include "mainwindow/UnlockPassword.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Hides the typed characters while a terminal is the input.
class EchoOff
{
public:
    // Echo is turned off only when stdin is a terminal whose attributes could be read. TCSAFLUSH
    // also discards anything typed before the prompt. m_active makes the destructor restore only
    // what was changed.
    EchoOff()
    {
#ifdef Q_OS_UNIX
        m_active = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (m_active) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
#endif
    }
    // Restores the saved terminal attributes when the scope around getline ends.
    ~EchoOff()
    {
#ifdef Q_OS_UNIX
        if (m_active)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
#endif
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
#ifdef Q_OS_UNIX
    termios m_saved{};
    bool m_active = false;
#endif
};

// Off Unix this is always false, so no prompt is shown and the password is read only once.
bool interactive()
{
#ifdef Q_OS_UNIX
    return isatty(STDIN_FILENO) != 0;
#else
    return false;
#endif
}

// The prompt goes to stderr. Echo is off only around getline, so the newline afterwards stands in
// for the unechoed Enter. A trailing CR from CRLF input is dropped. False means no line was read,
// for example at end of input.
bool readLine(const char* prompt, QString* out)
{
    if (interactive())
        std::fprintf(stderr, "%s", prompt);
    std::string line;
    bool got = false;
    {
        EchoOff echoOff;
        got = bool(std::getline(std::cin, line));
    }
    if (interactive())
        std::fprintf(stderr, "\n");
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    *out = QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
    return got;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vyrk-set-unlock-password"));
    BuildVersion::applyToApplication();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Changes the password that unlocks VYRKIOLinkTool's MAC-address write, for the current "
        "user. Reads the new password as one line from standard input; on a terminal it asks "
        "twice without showing it. Only a salted PBKDF2-SHA256 key of it is kept, in the "
        "user's settings of VYRKIOLinkTool. The default password is 640359."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption reset(QStringLiteral("reset"),
                                   QStringLiteral("Return to the default password."));
    parser.addOption(reset);
    // parse, unlike process, does not exit on errors. Malformed options or any positional argument
    // therefore exit with code 2 and the tool's own usage text.
    const bool parsed = parser.parse(app.arguments());
    if (!parsed || !parser.positionalArguments().isEmpty()) {
        const QString error = parsed ? QStringLiteral("Unexpected argument '%1'.")
                                           .arg(parser.positionalArguments().constFirst())
                                     : parser.errorText();
        std::fprintf(stderr,
                     "%s\nusage: vyrk-set-unlock-password [--reset]\n"
                     "Reads the new unlock password as one line from stdin.\n",
                     qPrintable(error));
        return 2;
    }
    // parse does not act on help or version itself; showHelp and showVersion end the program.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();

    if (parser.isSet(reset)) {
        if (!UnlockPassword::resetToDefault()) {
            std::fprintf(stderr, "The setting could not be written.\n");
            return 1;
        }
        return 0;
    }

    QString password;
    // End of input or an empty line changes nothing and exits with 1.
    if (!readLine("New unlock password: ", &password) || password.isEmpty()) {
        std::fprintf(stderr, "No password given; nothing changed.\n");
        return 1;
    }
    // Only a terminal is asked twice; piped input is taken once.
    if (interactive()) {
        QString again;
        if (!readLine("Repeat it: ", &again) || again != password) {
            std::fprintf(stderr, "The two entries differ; nothing changed.\n");
            return 1;
        }
    }
    if (!UnlockPassword::setPassword(password)) {
        std::fprintf(stderr, "The setting could not be written.\n");
        return 1;
    }
    return 0;
}
