#pragma once

#include <QCommandLineParser>
#include <QString>

class QCoreApplication;

// The tool's command line: an optional configuration file, --trace, --help and --version.
class ToolCommandLine
{
public:
    ToolCommandLine();

    // True when the arguments ask for --help or --version: those print text and end, so the
    // program answers them without a display.
    static bool asksForTextOnly(int argc, char* argv[]);

    // Prints help or version and ends the program when asked; refuses unknown options.
    void process(const QCoreApplication& application);

    // The configuration file to show until a master is connected; empty for none.
    QString configurationFile() const;
    // --trace: every frame sent and received, in words and hex, on standard error.
    bool trace() const;

private:
    QCommandLineParser m_parser;
};
