/*
 * Wraps QCommandLineParser with the tool's help text, --help, --version, --trace and one optional
 * file argument. asksForTextOnly scans raw argv before any application object exists. process must
 * run before configurationFile and trace are read.
 */
#include "app/ToolCommandLine.h"

#include <QCoreApplication>

#include <cstring>

ToolCommandLine::ToolCommandLine()
{
    m_parser.setApplicationDescription(QStringLiteral(
        "Identifies and configures the IO-Link masters of VYRK Electronics Co.,Ltd. over "
        "Ethernet: UDP port 20000 (the master's answers arrive at this port of the PC) and TCP "
        "port 12345 of the master.\n\n"
        "The connect dialog asks for the master's address (factory setting 192.168.0.2); this "
        "PC's network adapter must be in the master's subnet. The environment variable "
        "VYRK_MASTER_ADDRESS sets the address the dialog starts with, for example 127.0.0.2 for "
        "the simulated master vyrk-master-sim. One copy of the tool runs per computer.\n\n"
        "The Help menu of the main window has a \"Getting started\" guide."));
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOption(QCommandLineOption(
        QStringLiteral("trace"),
        QStringLiteral(
            "Print every frame sent and received, in words and hex, on standard error.")));
    m_parser.addPositionalArgument(
        QStringLiteral("file"),
        QStringLiteral("A configuration file (JSON) to show until a master is connected."),
        QStringLiteral("[file]"));
}

bool ToolCommandLine::asksForTextOnly(int argc, char* argv[])
{
    // Starts at 1 to skip the program name. "--" ends the scan, so a "--help" after it is not
    // taken as a request.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        // Only exact matches count; forms with an attached value or combined short options are not
        // recognised here.
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

void ToolCommandLine::process(const QCoreApplication& application)
{
    m_parser.process(application);
}

QString ToolCommandLine::configurationFile() const
{
    // value(0) gives an empty string when no file was named; further positional arguments are
    // ignored.
    return m_parser.positionalArguments().value(0);
}

bool ToolCommandLine::trace() const
{
    return m_parser.isSet(QStringLiteral("trace"));
}
