/*
 * Checks IoddStore, which imports an IODD from XML bytes, a file or a zip package into a folder
 * and finds it again by vendor and device ID. Packages are built in memory with libzip through
 * makeZip. A refused import reports an error naming its source and leaves the store folder empty
 * or not created.
 */
#include "deviceparameters/IoddPackage.h"
#include "deviceparameters/IoddStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

namespace {

// Returns empty bytes if the file cannot be opened, so a missing sample shows up as a failed
// import rather than a crash.
QByteArray ownIodd(const char* name)
{
    QFile f(QStringLiteral(VYRK_SOURCE_DIR "/deviceparameters/iodd/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A zip archive in memory with the given entries.
QByteArray makeZip(const QList<QPair<QString, QByteArray>>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    // The archive is written into a growable memory source. zip_source_keep stops zip_close from
    // freeing that source, so the finished bytes can still be read back after the close.
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    for (const auto& [name, bytes] : entries) {
        // The buffer is not owned by libzip, so each entry's bytes must stay alive until
        // zip_close, which they do because entries outlives the archive.
        zip_source_t* data =
            zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        // With ZIP_FL_OVERWRITE, a repeated name replaces the earlier entry.
        zip_file_add(archive, name.toUtf8().constData(), data, ZIP_FL_OVERWRITE);
    }
    zip_close(archive);
    QByteArray out;
    zip_stat_t stat;
    if (zip_source_stat(target, &stat) == 0 && zip_source_open(target) == 0) {
        out.resize(qsizetype(stat.size));
        zip_source_read(target, out.data(), stat.size);
        zip_source_close(target);
    }
    zip_source_free(target);
    zip_error_fini(&error);
    return out;
}

} // namespace

class TestIoddStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importXmlAndFind();
    void importPackage();
    void packagesRefused_data();
    void packagesRefused();
    void brokenFileKeepsNothing();
};

void TestIoddStore::importXmlAndFind()
{
    QTemporaryDir dir;
    const IoddStore store(dir.path() + QStringLiteral("/iodd"));
    // The folder does not exist yet, so find fails before any import.
    QVERIFY(!store.find(1, 1).ok());
    const IoddStore::Imported imported =
        store.importBytes(ownIodd("Sim-PS100-20250101-IODD1.1.xml"), "ps100.xml", "en");
    QVERIFY2(imported.ok(), qPrintable(imported.error));
    QVERIFY(QFile::exists(imported.storedPath));
    // Vendor 1 and device 1 appear in the stored name zero-padded to four and six digits.
    QVERIFY(imported.storedPath.contains(QLatin1String("v0001-d000001-")));
    const IoddParseResult found = store.find(1, 1, "en");
    QVERIFY(found.ok());
    QCOMPARE(found.document.variable(64)->name, QStringLiteral("Switch point 1"));
    // Both IDs must match; a right device with a wrong vendor is not found either.
    QVERIFY(!store.find(1, 2).ok());
    QVERIFY(!store.find(0x0B7D, 1).ok());
    // A second import for the same device replaces the first.
    QVERIFY(store.importBytes(ownIodd("Sim-PS100-20250101-IODD1.1.xml"), "other.xml").ok());
    QCOMPARE(QDir(store.folder()).entryList(QDir::Files).size(), 1);
}

void TestIoddStore::importPackage()
{
    QTemporaryDir dir;
    const IoddStore store(dir.path());
    // The language file with junk content and the picture come before the main XML, yet the import
    // must still give device 0x0410 from the main file.
    const QByteArray zip = makeZip(
        {{"VYRK-QS0410-20250101-IODD1.1-de.xml", "<x/>"},
         {"VYRK-QS0410-pic.png", QByteArray(100, 'p')},
         {"VYRK-QS0410-20250101-IODD1.1.xml", ownIodd("VYRK-QS0410-20250101-IODD1.1.xml")}});
    QVERIFY(IoddPackage::looksLikeZip(zip));
    QFile file(dir.filePath("package.zip"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(zip);
    file.close();
    const IoddStore::Imported imported = store.importFile(file.fileName());
    QVERIFY2(imported.ok(), qPrintable(imported.error));
    QCOMPARE(imported.parsed.document.deviceId, quint32(0x0410));
    QVERIFY(store.find(0x0B7D, 0x0410).ok());
}

void TestIoddStore::packagesRefused_data()
{
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<QString>("error");
    QTest::newRow("no xml") << makeZip({{"readme.txt", "hello"}}) << "no IODD XML";
    // 17 MiB of spaces packs into a small archive, so the limit must be checked against the
    // unpacked size.
    QTest::newRow("bomb") << makeZip({{"x-IODD1.1.xml", QByteArray(17 * 1024 * 1024, ' ')}})
                          << "unpacks to more than";
    QList<QPair<QString, QByteArray>> many;
    for (int i = 0; i < 600; ++i)
        many.append({QStringLiteral("f%1.png").arg(i), "p"});
    QTest::newRow("too many entries") << makeZip(many) << "600 entries";
    QByteArray cut = makeZip({{"x-IODD1.1.xml", ownIodd("Sim-PS100-20250101-IODD1.1.xml")}});
    QTest::newRow("truncated") << cut.left(cut.size() / 2) << "not a readable zip";
    QByteArray damaged = cut;
    // Flipping bits in bytes 60 to 199 damages the stored data. Only the package name is checked
    // in the error, since the message depends on what libzip finds.
    for (qsizetype i = 60; i < 200 && i < damaged.size(); ++i)
        damaged[i] = char(damaged[i] ^ 0x5A);
    QTest::newRow("damaged data") << damaged << "package.zip";
    // An IODD inside a package is refused for a DOCTYPE, just like plain XML.
    QTest::newRow("hostile xml inside")
        << makeZip({{"x-IODD1.1.xml", "<!DOCTYPE a [<!ENTITY b \"c\">]><a>&b;</a>"}})
        << "document type declarations";
}

void TestIoddStore::packagesRefused()
{
    QFETCH(QByteArray, zip);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const IoddStore store(dir.path() + QStringLiteral("/iodd"));
    const IoddStore::Imported imported = store.importBytes(zip, "package.zip");
    QVERIFY(!imported.ok());
    QVERIFY2(imported.error.contains(error), qPrintable(imported.error));
    QVERIFY(imported.error.contains(QLatin1String("package.zip")));
    // entryList on a folder that does not exist is also empty, so this holds whether or not the
    // import created it.
    QVERIFY(QDir(store.folder()).entryList(QDir::Files).isEmpty());
}

void TestIoddStore::brokenFileKeepsNothing()
{
    QTemporaryDir dir;
    const IoddStore store(dir.path() + QStringLiteral("/iodd"));
    QByteArray xml = ownIodd("Sim-PS100-20250101-IODD1.1.xml");
    // Cutting 40 bytes leaves an unfinished document. The error must start with the given name and
    // a location, and the store folder must never be created.
    xml.truncate(xml.size() - 40);
    const IoddStore::Imported imported = store.importBytes(xml, "cut.xml");
    QVERIFY(!imported.ok());
    QVERIFY2(imported.error.startsWith(QLatin1String("cut.xml:")), qPrintable(imported.error));
    QVERIFY(!QFile::exists(store.folder()));
    QVERIFY(!store.importFile(dir.filePath("missing.xml")).ok());
}

QTEST_GUILESS_MAIN(TestIoddStore)
#include "tst_ioddstore.moc"
