// The configuration dialogs and the recent-files list.

#include "SampleConfiguration.h"
#include "configuration/ApplyConfirmDialog.h"
#include "configuration/CompareDialog.h"
#include "configuration/ConfigurationDiff.h"
#include "configuration/RecentFiles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using Section = ConfigurationChange::Section;

// The tests share one temporary directory, which holds the settings files for the recent-files
// tests.
class TestConfigurationUi : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recentFiles_data();
    void recentFiles();
    void recentFilesFromAnEditedSettingsFile();
    void compareRows_data();
    void compareRows();
    void compareWithoutDifferences();
    void applyListsInWriteOrder();
    void applyListsPortByPort();

private:
    QTemporaryDir m_dir;
};

void TestConfigurationUi::recentFiles_data()
{
    // Steps: "+name" opens a file, "-name" removes it, "clear" empties the list.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected"); // newest first

    // Each row lists the steps applied in order and the file names expected back, newest first.
    QTest::newRow("newest first") << QStringList{"+a", "+b", "+c"} << QStringList{"c", "b", "a"};
    QTest::newRow("reopened moves up")
        << QStringList{"+a", "+b", "+c", "+a"} << QStringList{"a", "c", "b"};
    // "sub/../a" resolves to the same file as a, so it must not add a second entry.
    QTest::newRow("same file by another path")
        << QStringList{"+a", "+b", "+sub/../a"} << QStringList{"a", "b"};
    // Ten files opened, and only the newest eight remain.
    QTest::newRow("eight kept") << QStringList{"+1", "+2", "+3", "+4", "+5",
                                               "+6", "+7", "+8", "+9", "+10"}
                                << QStringList{"10", "9", "8", "7", "6", "5", "4", "3"};
    QTest::newRow("removed") << QStringList{"+a", "+b", "+c", "-b"} << QStringList{"c", "a"};
    QTest::newRow("removing an unknown file") << QStringList{"+a", "-z"} << QStringList{"a"};
    QTest::newRow("cleared") << QStringList{"+a", "+b", "clear", "+c"} << QStringList{"c"};
}

void TestConfigurationUi::recentFiles()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);

    QVERIFY(m_dir.isValid());
    // Each data row gets its own settings file, so the lists from different rows do not mix.
    const QString ini = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".ini");
    {
        // The settings object is destroyed at the end of this block, which writes the list out
        // before it is read again below.
        QSettings settings(ini, QSettings::IniFormat);
        RecentFiles recent(&settings);
        for (const QString& step : steps) {
            if (step == QLatin1String("clear"))
                recent.clear();
            else if (step.startsWith(u'+'))
                recent.add(m_dir.filePath(step.mid(1) + ".json"));
            else
                recent.remove(m_dir.filePath(step.mid(1) + ".json"));
        }
    }
    // As the next start of the tool finds it.
    QSettings settings(ini, QSettings::IniFormat);
    QStringList names;
    for (const QString& path : RecentFiles(&settings).files())
        names << QFileInfo(path).completeBaseName();
    QCOMPARE(names, expected);
}

void TestConfigurationUi::recentFilesFromAnEditedSettingsFile()
{
    QSettings settings(m_dir.filePath("edited.ini"), QSettings::IniFormat);
    QStringList stored;
    // Entry 1 is empty and entry 2 is a 5000-character path. The loaded list skips both, so the
    // first two kept files are /f0.json and /f3.json, and the length is capped at kLimit.
    for (int i = 0; i < 20; ++i)
        stored << (i == 1 ? QString() : QStringLiteral("/f%1.json").arg(i));
    stored[2] = QString(5000, u'x');
    settings.setValue("configuration/recentFiles", stored);
    const QStringList files = RecentFiles(&settings).files();
    QCOMPARE(files.size(), RecentFiles::kLimit);
    QCOMPARE(files.first(), QStringLiteral("/f0.json"));
    QCOMPARE(files.at(1), QStringLiteral("/f3.json"));
}

void TestConfigurationUi::compareRows_data()
{
    QTest::addColumn<ConfigurationChange>("change");
    // The expected row is one line as it is copied: port, field, file value and master value,
    // separated by tabs.
    QTest::addColumn<QString>("row"); // tab-separated, as copied

    ConfigurationChange c;
    c.section = Section::Master;
    c.port = -1;
    c.field = "master.firmwareVersion";
    c.fileValue = "V3.0.7";
    c.masterValue = "V3.1.0";
    QTest::newRow("master") << c << "Master\tmaster.firmwareVersion\tV3.0.7\tV3.1.0";
    // Resetting to {} clears the index, subindex and name left over from the previous row.
    c = {};
    c.section = Section::Block;
    c.port = 0;
    c.field = "validation.deviceId";
    c.fileValue = "000100";
    c.masterValue = "00ABCD";
    QTest::newRow("first port") << c << "Port 0\tvalidation.deviceId\t000100\t00ABCD";
    c = {};
    c.section = Section::Device;
    c.port = 7;
    c.field = "device";
    c.fileValue = "0B7D QS1310";
    // A missing master value is shown as "(none)".
    QTest::newRow("no device on the master") << c << "Port 7\tdevice\t0B7D QS1310\t(none)";
    c = {};
    c.section = Section::Parameter;
    c.port = 5;
    c.field = "device.parameters[64.2]";
    c.index = 64;
    c.subindex = 2;
    c.name = "Switch point";
    c.fileValue = "01F4";
    c.masterValue = "0200";
    // A named parameter shows its name in parentheses after the field.
    QTest::newRow("named parameter")
        << c << "Port 5\tdevice.parameters[64.2] (Switch point)\t01F4\t0200";
    c = {};
    c.section = Section::Block;
    c.port = 2;
    c.field = "validation.serialNumber";
    c.fileValue = "A\tB\nC";
    c.masterValue = "";
    // Tabs and line breaks inside a value become spaces, so a copied row keeps four columns.
    QTest::newRow("tab and line break in a value")
        << c << "Port 2\tvalidation.serialNumber\tA B C\t";
}

void TestConfigurationUi::compareRows()
{
    QFETCH(ConfigurationChange, change);
    QFETCH(QString, row);

    CompareDialog dialog;
    // The dialog is not modal.
    QVERIFY(!dialog.isModal());
    // The same change is passed twice to check that every change gets its own row.
    dialog.setChanges({change, change}, "plant.json");
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Compare plant.json with master"));
    QCOMPARE(dialog.tblChanges->rowCount(), 2);
    QVERIFY(dialog.lblNoDifferences->isHidden());
    // The copied text starts with a header line, and every line ends with a newline, including the
    // last.
    const QString expected = "Port\tField\tFile value\tMaster value\n" + row + "\n" + row + "\n";
    QCOMPARE(dialog.tabSeparatedText(), expected);
    dialog.btnCopy->click();
    // The Copy button places the same text on the clipboard that tabSeparatedText returns.
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
}

void TestConfigurationUi::compareWithoutDifferences()
{
    CompareDialog dialog;
    // A non-empty list is set first, so the empty one that follows must hide the table again and
    // clear its rows.
    dialog.setChanges({ConfigurationChange{}});
    dialog.setChanges({});
    QVERIFY(!dialog.lblNoDifferences->isHidden());
    QCOMPARE(dialog.lblNoDifferences->text(),
             QStringLiteral("No differences: the master matches the file."));
    QVERIFY(dialog.tblChanges->isHidden());
    QCOMPARE(dialog.tblChanges->rowCount(), 0);
    QVERIFY(!dialog.btnCopy->isEnabled());
}

void TestConfigurationUi::applyListsInWriteOrder()
{
    const MasterConfiguration file = sampleConfiguration();
    MasterConfiguration master = file;
    // The firmware version changes but is never written, so it must not appear in the list.
    master.master.firmwareVersion = "V3.1.0";
    master.network.ip = 0xC0A80065;
    master.ports[5].device.parameters[1].value = QByteArray::fromHex("0200");
    master.ports[6].settings.pin4Function = 3;
    master.ports[1].device.pinConfiguration.inputs = 0;
    const QList<ConfigurationChange> changes = ConfigurationDiff::compare(file, master);

    ApplyConfirmDialog dialog;
    dialog.setChanges(changes);
    QStringList shown;
    for (int i = 0; i < dialog.lstChanges->count(); ++i)
        shown << dialog.lstChanges->item(i)->text();
    // Block, device pins, parameters, network; the master's identity is never written.
    QCOMPARE(shown,
             (QStringList{"Port 6: pin4Function: 3 \u2192 2",
                          "Port 1: device.pinConfiguration.inputs: 0x00000000 \u2192 0x00000200",
                          "Port 5: device.parameters[64.2] (Switch point): 0200 \u2192 01F4",
                          "Master: network.ip: 192.168.0.101 \u2192 192.168.0.100"}));
    // Five values differ, but only four are written.
    QVERIFY(dialog.lblSummary->text().startsWith("4 values will be written"));
    QVERIFY(!dialog.lblNetworkLast->isHidden());
    QVERIFY(dialog.btnApply->isEnabled());

    // With no differences, the list is empty and Apply is disabled.
    dialog.setChanges(ConfigurationDiff::compare(file, file));
    QCOMPARE(dialog.lstChanges->count(), 0);
    QVERIFY(!dialog.btnApply->isEnabled());
}

void TestConfigurationUi::applyListsPortByPort()
{
    MasterConfiguration file = sampleConfiguration();
    // Port 0 is given port 5's device, so both ports carry the same parameters.
    file.ports[0].device = file.ports[5].device;
    MasterConfiguration master = file;
    master.ports[0].device.parameters[1].value = QByteArray::fromHex("0200");
    master.ports[1].device.pinConfiguration.inputs = 0;
    master.ports[5].device.parameters[0].value = QByteArray("Line 4");

    ApplyConfirmDialog dialog;
    dialog.setChanges(ConfigurationDiff::compare(file, master));
    QStringList shown;
    for (int i = 0; i < dialog.lstChanges->count(); ++i)
        shown << dialog.lstChanges->item(i)->text().section(u':', 0, 1);
    // A port's device is written whole before the next port's.
    QCOMPARE(shown, (QStringList{"Port 0: device.parameters[64.2] (Switch point)",
                                 "Port 1: device.pinConfiguration.inputs",
                                 "Port 5: device.parameters[24.0] (Application Specific Tag)"}));
}

// QTEST_MAIN creates a full application, as the widgets and the clipboard need one.
QTEST_MAIN(TestConfigurationUi)
#include "tst_configurationui.moc"
