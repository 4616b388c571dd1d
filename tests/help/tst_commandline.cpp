/*
 * Runs each shipped program as a child process with --version, --help and an unknown option, and
 * checks exit codes and output against the build's version text. run() gives every child a fresh
 * environment under one temporary directory and folds a timeout or a crash into the exit code.
 * programRows() feeds both data-driven tests the same rows. initTestCase first checks the form of
 * the version text, which the --version check relies on.
 */
#include "help/BuildVersion.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Starts every shipped program of the build with --version, --help and an unknown option.
// Version and help need no display: the environment offers a display platform without a
// display, which ends any program that opens a window.
class tst_CommandLine : public QObject
{
    Q_OBJECT

private:
    // Runtime, config and home directory shared by every child, so no run reads or leaves the
    // user's settings.
    QTemporaryDir m_dir;

    // exitCode stays -1 when the child did not start or finish in time, and becomes -2 when it
    // crashed.
    struct Result
    {
        int exitCode = -1;
        QString out;
        QString err;
    };

    Result run(const QString& program, const QStringList& args, const QString& platform)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With both display variables gone, the xcb platform has nothing to connect to, so any
        // program that tries to open a window ends instead of showing one.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
        env.insert(QStringLiteral("HOME"), m_dir.path());
        // Leak reports are switched off so that, in a sanitizer build, the exit code reflects only
        // the program's own result.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, args);
        Result result;
        // The child gets sixty seconds to start and two minutes to finish. On either timeout it is
        // killed and the default Result, with exit code -1, is returned.
        if (!process.waitForStarted(60000) || !process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished(30000);
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

    static void programRows()
    {
        QTest::addColumn<QString>("path");
        // The build macro lists entries as name=path joined by '|'. For example, 'tool=/bin/tool'
        // gives a row named 'tool' whose path is '/bin/tool'.
        const QStringList programs = QStringLiteral(VYRK_PROGRAMS).split(QLatin1Char('|'));
        for (const QString& entry : programs) {
            const qsizetype equals = entry.indexOf(QLatin1Char('='));
            QTest::newRow(qPrintable(entry.left(equals))) << entry.mid(equals + 1);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9][0-9A-Za-z.+~]*$"))
                     .match(BuildVersion::text())
                     .hasMatch(),
                 qPrintable(BuildVersion::text()));
    }

    void versionAndHelp_data() { programRows(); }
    void versionAndHelp()
    {
        QFETCH(QString, path);
        const QString noDisplay = QStringLiteral("xcb");

        const Result version = run(path, {QStringLiteral("--version")}, noDisplay);
        QCOMPARE(version.exitCode, 0);
        // Exactly one line is allowed after trimming, and it must end in a space followed by the
        // version text, so 'prog 1.2' passes for version 1.2.
        const QStringList lines = version.out.trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().endsWith(QLatin1Char(' ') + BuildVersion::text()),
                 qPrintable(version.out));

        const Result help = run(path, {QStringLiteral("--help")}, noDisplay);
        QCOMPARE(help.exitCode, 0);
        for (const char* expected : {"Usage:", "--help", "--version"})
            QVERIFY2(help.out.contains(QLatin1String(expected)), qPrintable(help.out));
    }

    void unknownOptionRefused_data() { programRows(); }
    void unknownOptionRefused()
    {
        QFETCH(QString, path);
        // The offscreen platform needs no display, so a non-zero exit here comes from the refused
        // option, and stderr must name that option.
        const Result result =
            run(path, {QStringLiteral("--no-such-option")}, QStringLiteral("offscreen"));
        QVERIFY2(result.exitCode > 0, qPrintable(result.out + result.err));
        QVERIFY2(result.err.contains(QLatin1String("no-such-option")), qPrintable(result.err));
    }
};

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
