/*
 * Checks the commissioning report in three ways. Every text taken from a configuration or log
 * entry must be HTML-escaped in the page. The HTML and PDF files must be writable from a thread
 * other than the main one. Writing to a path whose folder does not exist must fail with a message
 * naming that path. hostileInput builds one input seeded with markup in the master, device,
 * parameter and log fields, and each test builds it afresh.
 */
#include "commissioning/CommissioningReport.h"
#include "configuration/SampleConfiguration.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

using Entry = CommissioningEntry;

const QString kHostile = QStringLiteral("<script>alert(1)</script>");
const QString kHostileEscaped = QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;");

// Each call rebuilds the same input from fixed values; the file test relies on this to compare the
// written page with a fresh toHtml result.
CommissioningReport::Input hostileInput()
{
    CommissioningReport::Input input;
    input.configuration = sampleConfiguration();
    input.configuration.master.orderNumber = QStringLiteral("QMPL10 <b>&amp;</b> \"%1\"");
    input.configuration.ports[5].device.productName = kHostile;
    input.configuration.ports[5].device.parameters[1].name = QStringLiteral("<img src=x>");
    input.masterAddress = QStringLiteral("127.0.0.2");
    input.created = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    // A drawn picture, so the report has image data to embed in the page and in the PDF.
    input.picture = QImage(120, 80, QImage::Format_RGB32);
    input.picture.fill(Qt::darkCyan);
    QPainter(&input.picture).drawEllipse(10, 10, 100, 60);
    // Forty entries. The port is i % 9 - 1, so ports run from -1 to 7; i = 3 gives port 2, and
    // that entry also carries the script text. Acknowledgement cycles three values and read-back
    // four, so every pair of the two appears within twelve entries.
    for (int i = 0; i < 40; ++i) {
        Entry e;
        // Entries are one second apart from created, so all forty times fall in the minute 12:00
        // that the row count below searches for.
        e.time = input.created.addSecs(i);
        e.masterAddress = input.masterAddress;
        e.port = i % 9 - 1;
        e.what = i == 3 ? kHostile : QStringLiteral("port-function block");
        e.origin = QStringLiteral("Apply");
        e.oldValue = QStringLiteral("old-%1").arg(i);
        e.newValue = QStringLiteral("new-%1\u00E9\u6E29").arg(i);
        e.acknowledgement = Entry::Acknowledgement(i % 3);
        e.readBack = Entry::ReadBack(i % 4);
        // Closing table tags in the read-back value would end the entries table early if they were
        // not escaped.
        e.readBackValue = QStringLiteral("</td></tr></table>");
        input.entries.append(e);
    }
    return input;
}

// Gives an empty array when the file cannot be opened, so the checks on its content fail rather
// than read nothing silently.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_CommissioningReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void htmlEscapesEveryUntrustedText();
    void filesAreWrittenOnAWorkerThread();
    void unwritablePathGivesAnError();
};

void tst_CommissioningReport::htmlEscapesEveryUntrustedText()
{
    const CommissioningReport::Input input = hostileInput();
    const QString html = CommissioningReport::toHtml(input);
    QVERIFY(!html.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    QVERIFY(!html.contains(QStringLiteral("<img src=x")));
    QVERIFY(!html.contains(QStringLiteral("<b>&amp;")));
    QVERIFY(!html.contains(QStringLiteral("</td></tr></table>")));
    QVERIFY(html.contains(kHostileEscaped));
    // The master's literal &amp; must come out as &amp;amp; and quotes as &quot;, and %1 must stay
    // as written, so the text is escaped once and never passed through arg().
    QVERIFY(html.contains(QStringLiteral("QMPL10 &lt;b&gt;&amp;amp;&lt;/b&gt; &quot;%1&quot;")));
    // One row per entry: 40 rows that begin with the entry time.
    QCOMPARE(html.count(QStringLiteral("<tr><td>2024-05-01T12:00:")), input.entries.size());
    for (const Entry& e : input.entries) {
        // The new values carry non-ASCII characters, which must appear as themselves inside their
        // cell.
        QVERIFY2(html.contains(QStringLiteral("<td>%1</td>").arg(e.newValue)),
                 qPrintable(e.newValue));
    }
    QVERIFY(html.contains(QStringLiteral("src=\"data:image/png;base64,iVBORw0KGgo")));
    // Read-back, identity and port table reach the page.
    QVERIFY(html.contains(QStringLiteral("mismatch: &lt;/td&gt;")));
    QVERIFY(html.contains(QStringLiteral("00:1A:2B:3C:4D:5E")));
    QVERIFY(html.contains(QStringLiteral("<td>Last Value</td>")));
}

void tst_CommissioningReport::filesAreWrittenOnAWorkerThread()
{
    // Any warning printed during the test fails it, including one raised while the files are
    // rendered off the main thread.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QTemporaryDir dir;
    const QString htmlPath = dir.filePath(QStringLiteral("report.html"));
    const QString pdfPath = dir.filePath(QStringLiteral("report.pdf"));
    // Starts non-empty, so a thread that never ran the write cannot pass the empty-error check.
    QString error = QStringLiteral("not run");
    // The lambda writes error through a reference; it is read only after wait has returned.
    QScopedPointer<QThread> worker(QThread::create(
        [&] { error = CommissioningReport::writeFiles(hostileInput(), htmlPath, pdfPath); }));
    worker->start();
    QVERIFY(worker->wait(120000));
    QCOMPARE(error, QString());

    const QByteArray pdf = fileBytes(pdfPath);
    QVERIFY(pdf.startsWith("%PDF-"));
    // The size is printed when the check fails.
    QVERIFY2(pdf.size() > 20000, QByteArray::number(pdf.size()));
    QVERIFY(pdf.contains("/Image"));
    // The HTML file holds the same UTF-8 text that toHtml gives for an equal input.
    QCOMPARE(QString::fromUtf8(fileBytes(htmlPath)), CommissioningReport::toHtml(hostileInput()));
}

void tst_CommissioningReport::unwritablePathGivesAnError()
{
    QTemporaryDir dir;
    // The folder missing is never created, so neither writer can open the file.
    const QString path = dir.filePath(QStringLiteral("missing/report.pdf"));
    QString error;
    QVERIFY(!CommissioningReport::writePdf(path, hostileInput(), &error));
    QVERIFY2(error.contains(path), qPrintable(error));
    error.clear();
    QVERIFY(!CommissioningReport::writeHtml(path, hostileInput(), &error));
    QVERIFY2(error.contains(path), qPrintable(error));
    // Neither failed write leaves a file behind.
    QVERIFY(!QFile::exists(path));
}

QTEST_MAIN(tst_CommissioningReport)
#include "tst_commissioningreport.moc"
