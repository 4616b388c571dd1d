/*
 * Tests the password dialog and UnlockPassword, which keeps the unlock password as a PBKDF2-SHA256
 * record (algorithm, iterations, hex salt, hex hash) in an INI group of the user settings file.
 * QSettings user paths point into a temporary directory, and init resets to the default before
 * each test, leaving either no file or a file with no keys. The tests check the dialog's result
 * and its cleared field, that the file never holds the password in plain text, that damaged
 * records match nothing, and that the file ends up with owner-only permissions. administratorTool
 * runs the external tool with HOME and XDG_CONFIG_HOME set to another temporary directory and
 * points this process's settings there too, restoring them afterwards.
 */
#include "mainwindow/TfrmPassword.h"
#include "mainwindow/UnlockPassword.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPasswordDigestor>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Full path of the INI settings file under a settings root, for the organization and application
// the program uses.
QString settingsFile(const QString& root)
{
    return root + QStringLiteral("/VYRK Electronics/VYRKIOLinkTool.conf");
}

// Permissions that let anyone but the owner at the file.
constexpr QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// True only if no group or other bit is set and the owner can both read and write.
bool ownerOnly(const QString& path)
{
    const QFile::Permissions p = QFile::permissions(path);
    return (p & kOthers) == 0 && p.testFlags(QFile::ReadOwner | QFile::WriteOwner);
}

// Opens the file directly as INI and enters the password group; the caller owns the returned
// object.
QSettings* openRecord(const QString& root)
{
    auto* settings = new QSettings(settingsFile(root), QSettings::IniFormat);
    settings->beginGroup(QStringLiteral("UnlockPassword"));
    return settings;
}

} // namespace

class TestPassword : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void dialogLooks();
    void dialogResult_data();
    void dialogResult();
    void storedRecordHoldsOnlyAKey();
    void changedPassword();
    void malformedRecordMatchesNothing_data();
    void malformedRecordMatchesNothing();
    void settingsFileIsTheOwnersAlone_data();
    void settingsFileIsTheOwnersAlone();
    void administratorTool();

private:
    void useSettingsRoot(const QString& root);

    QTemporaryDir m_dir;
};

void TestPassword::initTestCase()
{
#ifdef Q_OS_UNIX
    // The usual mask, which leaves new files readable by all; the tool started below inherits it.
    umask(022);
#endif
    // Test mode and the redirected paths keep the real user settings untouched.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    useSettingsRoot(m_dir.path());
}

void TestPassword::useSettingsRoot(const QString& root)
{
    // Both formats are redirected so the settings land under root whichever format is used.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root);
}

void TestPassword::init()
{
    // After a reset the file is absent or holds no keys; the default record is written only by a
    // later check.
    QVERIFY(UnlockPassword::resetToDefault());
    QVERIFY(!QFile::exists(settingsFile(m_dir.path())) ||
            QSettings(settingsFile(m_dir.path()), QSettings::IniFormat).allKeys().isEmpty());
}

void TestPassword::dialogLooks()
{
    TfrmPassword dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Please enter your password"));
    // The dialog has a fixed size of 275 by 116.
    QCOMPARE(dialog.size(), QSize(275, 116));
    QCOMPARE(dialog.lblPasswd->text(), QStringLiteral("Password:"));
    QCOMPARE(dialog.cxButton1->text(), QStringLiteral("OK"));
    QCOMPARE(dialog.edtPwd->echoMode(), QLineEdit::Password);
    // edtPwd carries its object name, so findChild can reach it as the network page tests do.
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("edtPwd")), dialog.edtPwd);
}

void TestPassword::dialogResult_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("result");

    const int yes = QDialog::Accepted;
    const int no = TfrmPassword::kResultNo;
    QTest::newRow("default") << "640359" << yes;
    QTest::newRow("wrong digit") << "640358" << no;
    QTest::newRow("blank before") << " 640359" << no;
    QTest::newRow("blank after") << "640359 " << no;
    QTest::newRow("prefix only") << "64035" << no;
    QTest::newRow("one digit more") << "6403590" << no;
    QTest::newRow("empty") << "" << no;
}

void TestPassword::dialogResult()
{
    QFETCH(QString, typed);
    QFETCH(int, result);

    // Rejected is never an expected result, so a wrong password is told apart from a closed
    // dialog.
    QVERIFY(result != QDialog::Rejected);
    TfrmPassword dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(dialog.edtPwd, typed);
    QTest::mouseClick(dialog.cxButton1, Qt::LeftButton);
    QCOMPARE(dialog.result(), result);
    // After OK the dialog hides and empties its field, whatever the result.
    QVERIFY(dialog.isHidden());
    QCOMPARE(dialog.edtPwd->text(), QString());
}

void TestPassword::storedRecordHoldsOnlyAKey()
{
    // Init left no record, so this first check writes the default record.
    QVERIFY(UnlockPassword::matches(QStringLiteral("640359")));

    QFile file(settingsFile(m_dir.path()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    // The raw file bytes must not contain the password text.
    QVERIFY(!raw.contains("640359"));

    std::unique_ptr<QSettings> record(openRecord(m_dir.path()));
    QCOMPARE(record->value("algorithm").toString(), QStringLiteral("pbkdf2-sha256"));
    const int iterations = record->value("iterations").toInt();
    // The record asks for at least 100000 iterations.
    QVERIFY(iterations >= 100000);
    const QByteArray salt = QByteArray::fromHex(record->value("salt").toByteArray());
    const QByteArray hash = QByteArray::fromHex(record->value("hash").toByteArray());
    // Salt and hash are stored as hex, so 16 and 32 bytes mean 32 and 64 characters.
    QCOMPARE(salt.size(), 16);
    QCOMPARE(hash.size(), 32);
    // The key is the standard derivation, so any PBKDF2 tool can check a record.
    QCOMPARE(QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "640359", salt,
                                                iterations, 32),
             hash);
}

void TestPassword::changedPassword()
{
    QVERIFY(UnlockPassword::setPassword(QStringLiteral("Service-7")));
    std::unique_ptr<QSettings> record(openRecord(m_dir.path()));
    const QString firstSalt = record->value("salt").toString();
    const QString firstHash = record->value("hash").toString();

    QVERIFY(UnlockPassword::matches(QStringLiteral("Service-7")));
    // Matching is case-sensitive.
    QVERIFY(!UnlockPassword::matches(QStringLiteral("service-7")));
    // Setting a new password retires the default.
    QVERIFY(!UnlockPassword::matches(QStringLiteral("640359")));
    QFile file(settingsFile(m_dir.path()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("Service-7"));

    // The same password again gets a fresh salt, hence a different key.
    QVERIFY(UnlockPassword::setPassword(QStringLiteral("Service-7")));
    record.reset(openRecord(m_dir.path()));
    QVERIFY(record->value("salt").toString() != firstSalt);
    QVERIFY(record->value("hash").toString() != firstHash);

    // A reset brings the default back.
    QVERIFY(UnlockPassword::resetToDefault());
    QVERIFY(UnlockPassword::matches(QStringLiteral("640359")));
}

void TestPassword::malformedRecordMatchesNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // Each row replaces one key of a valid record with a bad value, or removes it when the value
    // is empty.
    QTest::newRow("unknown algorithm") << "algorithm"
                                       << "md5";
    QTest::newRow("no iterations") << "iterations"
                                   << "0";
    // A huge iteration count is refused instead of run.
    QTest::newRow("endless iterations") << "iterations"
                                        << "2000000000";
    QTest::newRow("salt not hex") << "salt" << QString(32, u'z');
    QTest::newRow("short salt") << "salt"
                                << "0011";
    // 64 characters with the last one not hex.
    QTest::newRow("hash with a stray character") << "hash" << QString(63, u'0') + u'g';
    QTest::newRow("hash missing") << "hash" << QString();
}

void TestPassword::malformedRecordMatchesNothing()
{
    QFETCH(QString, key);
    QFETCH(QString, value);

    // A valid record is written first and then damaged inside a scope, so the QSettings destructor
    // writes the change before matches reads the file.
    QVERIFY(UnlockPassword::setPassword(QStringLiteral("640359")));
    {
        std::unique_ptr<QSettings> record(openRecord(m_dir.path()));
        if (value.isEmpty())
            record->remove(key);
        else
            record->setValue(key, value);
    }
    // A damaged record must not fall back to the well-known default.
    QVERIFY(!UnlockPassword::matches(QStringLiteral("640359")));
    // An empty password matches nothing either.
    QVERIFY(!UnlockPassword::matches(QString()));
}

void TestPassword::settingsFileIsTheOwnersAlone_data()
{
    QTest::addColumn<bool>("fileBefore"); // left readable by all by an older run
    QTest::addColumn<bool>("defaultOnFirstCheck");

    // The rows cover writing a new password or letting the first check store the default, each
    // with and without a file left readable by all.
    QTest::newRow("new password, no file") << false << false;
    QTest::newRow("new password, file readable by all") << true << false;
    QTest::newRow("default stored by the first check") << false << true;
    QTest::newRow("default stored into a file readable by all") << true << true;
}

void TestPassword::settingsFileIsTheOwnersAlone()
{
#ifdef Q_OS_WIN
    // Skipped on Windows, where the setting is kept in the registry.
    QSKIP("the setting lives in the registry");
#endif
    QFETCH(bool, fileBefore);
    QFETCH(bool, defaultOnFirstCheck);

    const QString path = settingsFile(m_dir.path());
    // Removes any file left by the previous row.
    QFile::remove(path);
    if (fileBefore) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        // The old file is readable by group and others, so the test proves the permissions are
        // narrowed.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadGroup | QFile::ReadOther));
    }

    if (defaultOnFirstCheck)
        QVERIFY(UnlockPassword::matches(QStringLiteral("640359")));
    else
        QVERIFY(UnlockPassword::setPassword(QStringLiteral("Service-7")));
    std::unique_ptr<QSettings> record(openRecord(m_dir.path()));
    // A 64-character hash shows a record was written.
    QCOMPARE(record->value("hash").toString().size(), 64);
    // On failure, the message gives the permissions in hex.
    QVERIFY2(ownerOnly(path), qPrintable(QString::number(QFile::permissions(path), 16)));
}

void TestPassword::administratorTool()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The tool's settings go under home, away from the files the other tests use.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());

    // Returns the tool's exit code, -1 if it did not start, -2 if it ran past 60 s, and -3 if it
    // crashed.
    auto run = [&](const QStringList& args, const QByteArray& input) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(VYRK_SET_UNLOCK_PASSWORD_EXE), args);
        if (!tool.waitForStarted())
            return -1;
        tool.write(input);
        tool.closeWriteChannel();
        if (!tool.waitForFinished(60000))
            return -2;
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -3;
    };

    // This process reads home's settings too, so matches sees what the tool wrote.
    useSettingsRoot(home.path());
    // The scope guard restores the original root on any exit, including a failed check.
    auto restore = qScopeGuard([&] { useSettingsRoot(m_dir.path()); });

    // An empty line gives exit code 1 and writes no file.
    QCOMPARE(run({}, "\n"), 1);
    QVERIFY(!QFile::exists(settingsFile(home.path())));

    // The line ending is dropped, so the stored password is "Tool pass 1".
    QCOMPARE(run({}, "Tool pass 1\r\n"), 0);
    QVERIFY(QFile::exists(settingsFile(home.path())));
#ifndef Q_OS_WIN
    // The tool's file is owner-only even though the umask would leave it readable by all.
    QVERIFY(ownerOnly(settingsFile(home.path())));
#endif
    QVERIFY(UnlockPassword::matches(QStringLiteral("Tool pass 1")));
    QVERIFY(!UnlockPassword::matches(QStringLiteral("640359")));

    // An unknown option gives exit code 2 and leaves the password unchanged.
    QCOMPARE(run({QStringLiteral("--bogus")}, QByteArray()), 2);
    QVERIFY(UnlockPassword::matches(QStringLiteral("Tool pass 1")));

    // --reset brings back the default password.
    QCOMPARE(run({QStringLiteral("--reset")}, QByteArray()), 0);
    QVERIFY(UnlockPassword::matches(QStringLiteral("640359")));
}

QTEST_MAIN(TestPassword)
#include "tst_password.moc"
