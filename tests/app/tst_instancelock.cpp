#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Starts the tool itself, each time with a runtime directory of the test's own, so that runs
// beside each other and a copy the user has open do not meet.
class tst_InstanceLock : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString lockFile() const { return m_dir.filePath(QStringLiteral("VYRKIOLinkTool.lock")); }

    // The process the lock file names as its holder; 0 without a readable one.
    qint64 holder() const
    {
        QFile file(lockFile());
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return file.readLine().trimmed().toLongLong();
    }

    void start(QProcess& tool)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(VYRK_TOOL_EXE), QStringList());
        QVERIFY(tool.waitForStarted());
    }

    static void end(QProcess& tool)
    {
        if (tool.state() == QProcess::NotRunning)
            return;
        tool.kill();
        tool.waitForFinished(30000);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void cleanup() { QFile::remove(lockFile()); }

    void secondCopyRefused_data()
    {
        QTest::addColumn<int>("lockAgeSeconds");
        QTest::newRow("fresh lock") << 0;
        // Held longer than any age after which a lock might be taken for abandoned.
        QTest::newRow("lock held for a day") << 24 * 3600;
    }

    void secondCopyRefused()
    {
        QFETCH(int, lockAgeSeconds);
        QProcess first;
        start(first);
        auto endFirst = qScopeGuard([&] { end(first); });
        QTRY_COMPARE_WITH_TIMEOUT(holder(), first.processId(), 60000);
        if (lockAgeSeconds > 0) {
            QFile lock(lockFile());
            QVERIFY(lock.open(QIODevice::ReadWrite));
            QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-lockAgeSeconds),
                                     QFileDevice::FileModificationTime));
        }

        QProcess second;
        start(second);
        auto endSecond = qScopeGuard([&] { end(second); });
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 60000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY(second.exitCode() != 0);
        QVERIFY2(second.readAllStandardError().contains(
                     "VYRKIOLinkTool is already running on this computer."),
                 "no message on standard error");
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(holder(), first.processId());

        // Killed, the first copy leaves its lock file behind; that must not keep the next
        // start out.
        end(first);
        QVERIFY(QFile::exists(lockFile()));
        QProcess third;
        start(third);
        auto endThird = qScopeGuard([&] { end(third); });
        QTRY_COMPARE_WITH_TIMEOUT(holder(), third.processId(), 60000);
        QCOMPARE(third.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(tst_InstanceLock)
#include "tst_instancelock.moc"
