#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTest>

// Every picture the windows load by name must be in the program, decode, and have the size its
// picture box and frame layout were drawn for.
class tst_Resources : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void picture_data();
    void picture();
};

void tst_Resources::picture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    // An invalid size asks for the 217:594 proportion of the main window's picture box.
    QTest::addColumn<QSize>("size");

    for (const char* master : {"PROFINETIO2019", "PROFINET2019", "EIPIO2019", "EIP2019",
                               "CCIEIO2019", "CCIE2019", "ECATIO2019", "ECAT2019", "QMMLPIC"})
        QTest::newRow(master) << QString::fromLatin1(master) << QByteArray("jpeg") << QSize();

    QTest::newRow("SQS0110") << "SQS0110" << QByteArray("jpeg") << QSize(342, 1000);
    QTest::newRow("SQS0210") << "SQS0210" << QByteArray("jpeg") << QSize(225, 1000);
    QTest::newRow("SQS0310") << "SQS0310" << QByteArray("jpeg") << QSize(227, 1000);
    QTest::newRow("SQS0410") << "SQS0410" << QByteArray("jpeg") << QSize(342, 1000);
    QTest::newRow("SQS1310") << "SQS1310" << QByteArray("jpeg") << QSize(401, 1000);
    QTest::newRow("SQS1410") << "SQS1410" << QByteArray("jpeg") << QSize(406, 1000);
    QTest::newRow("SQS1510") << "SQS1510" << QByteArray("jpeg") << QSize(402, 1000);
    QTest::newRow("SQS1710") << "SQS1710" << QByteArray("jpeg") << QSize(750, 800);
    QTest::newRow("SQS1810") << "SQS1810" << QByteArray("jpeg") << QSize(1371, 800);
    QTest::newRow("SPLASH") << "SPLASH" << QByteArray("jpeg") << QSize(570, 391);
    QTest::newRow("LOGO") << "LOGO" << QByteArray("png") << QSize(310, 125);
}

void tst_Resources::picture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);

    const QString path = QStringLiteral(":/") + name;
    QVERIFY2(QFile::exists(path), qPrintable(path));

    // Resources are opened as raw streams and decoded by content, not by file suffix.
    QImageReader reader(path);
    QCOMPARE(reader.format(), format);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));

    if (size.isValid()) {
        QCOMPARE(image.size(), size);
    } else {
        QVERIFY(image.width() >= 217);
        QCOMPARE(qint64(image.width()) * 594, qint64(image.height()) * 217);
    }

    if (format == "png") {
        // The logo lies on the top panel and must let it show through.
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
    }
}

QTEST_GUILESS_MAIN(tst_Resources)
#include "tst_resources.moc"
