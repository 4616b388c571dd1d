/*
 * Checks IoddParser and DecimalText. Most tests build a small IODD in memory with iodd() and
 * variable(), pass it to IoddParser::parse together with a file name and sometimes a language, and
 * inspect the returned IoddParseResult. A refusal makes ok() false, leaves no variables and puts
 * the file name and line first in firstError(). A variable the parser cannot use is left out and
 * noted in problems, but the parse still succeeds. Other tests read the IODD files bundled in the
 * source tree to check menus, languages, encodings and line ends.
 */
#include "deviceparameters/DecimalText.h"
#include "deviceparameters/IoddParser.h"

#include <QFile>
#include <QtTest>

#include <cmath>

namespace {

QByteArray iodd(const QByteArray& variables, const QByteArray& extra = QByteArray())
{
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<IODevice xmlns="http://www.io-link.com/IODD/2010/10" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<ProfileBody>
<DeviceIdentity vendorId="2941" deviceId="1040" vendorName="Test vendor">
<DeviceName textId="T_Name"/>
</DeviceIdentity>
<DeviceFunction>
<VariableCollection>
)") + variables +
           QByteArray(R"(
</VariableCollection>
</DeviceFunction>
</ProfileBody>
<ExternalTextCollection><PrimaryLanguage xml:lang="en">
<Text id="T_Name" value="Test device"/><Text id="T_A" value="Alpha"/>
</PrimaryLanguage></ExternalTextCollection>
)") + extra +
           QByteArray("</IODevice>\n");
}

// Builds one read-write variable at index 64 named by T_A, so a parse in "en" names it Alpha. type
// is inserted as given; an empty type yields a variable with no datatype.
QByteArray variable(const QByteArray& type)
{
    return "<Variable id=\"V_A\" index=\"64\" accessRights=\"rw\"><Name textId=\"T_A\"/>" + type +
           "</Variable>";
}

QString sourceDir()
{
    // QStringLiteral accepts only a string literal, so the build must define this macro as one.
    return QStringLiteral(VYRK_SOURCE_DIR);
}

} // namespace

class TestIoddParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refused_data();
    void refused();
    void types_data();
    void types();
    void numbersReadAsQtReadsThem_data();
    void numbersReadAsQtReadsThem();
    void truncatedAtEveryLength();
    void deepNestingRefused();
    void menusAndLanguages();
    void ownIoddFiles_data();
    void ownIoddFiles();
    void encodingsAndLineEnds_data();
    void encodingsAndLineEnds();
};

// Each row pairs an input with a fragment that the first error must contain. refused() also
// requires the error to start with "test.xml", so a fragment of just "test.xml:" only asks for a
// location.
void TestIoddParser::refused_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("error");

    const QByteArray valid = iodd(variable("<Datatype xsi:type=\"UIntegerT\" bitLength=\"8\"/>"));
    QTest::newRow("empty") << QByteArray() << "test.xml:";
    QTest::newRow("not xml") << QByteArray("hello") << "test.xml:1: ";
    // Cutting a valid document in half ends the input inside open elements, so the parser must
    // report the early end and not return what it has read so far.
    QTest::newRow("truncated") << valid.left(valid.size() / 2) << "test.xml:";
    // A DOCTYPE is refused as soon as it appears, even when its entity would expand harmlessly.
    QTest::newRow("dtd") << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE IODevice [\n"
                                       "<!ENTITY a \"aaaaaaaaaa\">\n]>\n<IODevice>&a;</IODevice>")
                         << "document type declarations are not accepted";
    QTest::newRow("external entity")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE x SYSTEM \"file:///etc/passwd\">\n<x/>")
        << "test.xml:2: document type declarations are not accepted";
    QTest::newRow("undeclared entity")
        << QByteArray("<IODevice>\n&lol;</IODevice>") << "test.xml:2: ";
    QTest::newRow("wrong root") << QByteArray("<Project/>") << "root element is Project";
    QTest::newRow("no identity") << QByteArray("<IODevice><ProfileBody/></IODevice>")
                                 << "no ProfileBody/DeviceIdentity";
    QByteArray badVendor = valid;
    badVendor.replace("vendorId=\"2941\"", "vendorId=\"70000\"");
    QTest::newRow("vendor id too large") << badVendor << "test.xml:4: vendorId \"70000\"";
    QByteArray noDevice = valid;
    noDevice.replace("deviceId=\"1040\"", "deviceId=\"x\"");
    QTest::newRow("device id not a number") << noDevice << "deviceId \"x\"";
    QTest::newRow("two roots") << QByteArray("<IODevice/><IODevice/>") << "test.xml:1: ";
    // A single 70000-character attribute value passes the 65536 limit that applies to text.
    QTest::newRow("long attribute")
        << QByteArray("<IODevice a=\"" + QByteArray(70000, 'x') + "\"/>") << "longer than";
    QTest::newRow("long text in pieces")
        << QByteArray("<IODevice>\n" + QByteArray(30000, 'x') + "<a/>" + QByteArray(30000, 'y') +
                      "<b/>" + QByteArray(30000, 'z') + "</IODevice>")
        << "test.xml:2: text longer than 65536 characters";
    QByteArray manyAttributes = "<IODevice";
    // 33 attributes is one more than the 32 allowed.
    for (int i = 0; i < 33; ++i)
        manyAttributes += " a" + QByteArray::number(i) + "=\"1\"";
    QTest::newRow("many attributes") << manyAttributes + "/>"
                                     << "element IODevice has more than 32 attributes";
    QTest::newRow("dtd refused where it ends")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE x [\n<!-- ] > -->\n"
                      "<!ENTITY e '>\n]'>\n]\n>\n<IODevice>&e;</IODevice>")
        << "test.xml:7: document type declarations are not accepted";
    // Qt's XML reader reports version 1.1 as unsupported, and its message is passed through with
    // the location in front.
    QTest::newRow("xml 1.1") << QByteArray("<?xml version=\"1.1\"?>\n<IODevice/>")
                             << "test.xml:1: Unsupported XML version.";
    // Not XML characters and names: refused, not read around.
    QByteArray control = valid;
    control.replace("vendorName=", "vendorName\x01=");
    QTest::newRow("control character in a name") << control << "test.xml:4: ";
    QByteArray nul = valid;
    // The length 13 is passed explicitly so that both NUL bytes are kept; the char* constructor
    // alone would stop at the first NUL.
    nul.replace("vendorName=", QByteArray("vendorName\0\0=", 13));
    QTest::newRow("nul in a name") << nul << "test.xml:4: ";
    QByteArray badName = valid;
    badName.replace("vendorName=", "vendor`Name=");
    QTest::newRow("not a name") << badName << "test.xml:4: ";
}

void TestIoddParser::refused()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, error);
    const IoddParseResult result = IoddParser::parse(xml, QStringLiteral("test.xml"));
    QVERIFY(!result.ok());
    // A refused document must carry no variables, so a caller never sees a half-filled result.
    QVERIFY(result.document.variables.isEmpty());
    QVERIFY2(result.firstError().startsWith(QLatin1String("test.xml")),
             qPrintable(result.firstError()));
    QVERIFY2(result.firstError().contains(error), qPrintable(result.firstError()));
}

// Each row puts some datatype markup inside variable 64 and gives the expected typeName(). An
// empty name means the parse still succeeds, but the variable is dropped and a problem with a line
// number is recorded.
void TestIoddParser::types_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("typeName"); // empty: the variable is left out

    QTest::newRow("uint 12") << QByteArray("<Datatype xsi:type=\"UIntegerT\" bitLength=\"12\"/>")
                             << "UIntegerT(12)";
    QTest::newRow("int 64") << QByteArray("<Datatype xsi:type=\"IntegerT\" bitLength=\"64\"/>")
                            << "IntegerT(64)";
    // Integers are limited to 64 bits, so 65 is one past the limit, like a missing bitLength.
    QTest::newRow("uint 65") << QByteArray("<Datatype xsi:type=\"UIntegerT\" bitLength=\"65\"/>")
                             << "";
    QTest::newRow("uint no length") << QByteArray("<Datatype xsi:type=\"UIntegerT\"/>") << "";
    QTest::newRow("string") << QByteArray("<Datatype xsi:type=\"StringT\" fixedLength=\"32\"/>")
                            << "StringT(32)";
    // A fixed length of 32 is accepted and 256 is refused, so the string limit lies between the
    // two.
    QTest::newRow("string 256") << QByteArray(
                                       "<Datatype xsi:type=\"StringT\" fixedLength=\"256\"/>")
                                << "";
    QTest::newRow("unknown type") << QByteArray("<Datatype xsi:type=\"ComplexT\"/>") << "";
    QTest::newRow("no type") << QByteArray() << "";
    QTest::newRow("unknown ref") << QByteArray("<DatatypeRef datatypeId=\"D_Missing\"/>") << "";
    // Two items in a 16-bit record: an 8-bit integer at bit offset 8 and a boolean at offset 0.
    // Items may be listed in any offset order.
    QTest::newRow("record") << QByteArray(
                                   "<Datatype xsi:type=\"RecordT\" bitLength=\"16\">"
                                   "<RecordItem subindex=\"1\" bitOffset=\"8\"><SimpleDatatype "
                                   "xsi:type=\"UIntegerT\" bitLength=\"8\"/></RecordItem>"
                                   "<RecordItem subindex=\"2\" bitOffset=\"0\"><SimpleDatatype "
                                   "xsi:type=\"BooleanT\"/></RecordItem></Datatype>")
                            << "RecordT(16)";
    // An 8-bit item at bit offset 4 would cover bits 4 to 11, past the 8 bits of its record.
    QTest::newRow("record item outside")
        << QByteArray("<Datatype xsi:type=\"RecordT\" bitLength=\"8\">"
                      "<RecordItem subindex=\"1\" bitOffset=\"4\"><SimpleDatatype "
                      "xsi:type=\"UIntegerT\" bitLength=\"8\"/></RecordItem></Datatype>")
        << "";
    QTest::newRow("record in record")
        << QByteArray("<Datatype xsi:type=\"RecordT\" bitLength=\"8\">"
                      "<RecordItem subindex=\"1\" bitOffset=\"0\"><SimpleDatatype "
                      "xsi:type=\"RecordT\" bitLength=\"8\"/></RecordItem></Datatype>")
        << "";
    QTest::newRow("duplicate subindex")
        << QByteArray("<Datatype xsi:type=\"RecordT\" bitLength=\"16\">"
                      "<RecordItem subindex=\"1\" bitOffset=\"0\"><SimpleDatatype "
                      "xsi:type=\"BooleanT\"/></RecordItem><RecordItem subindex=\"1\" "
                      "bitOffset=\"1\"><SimpleDatatype xsi:type=\"BooleanT\"/></RecordItem>"
                      "</Datatype>")
        << "";
    // An array's name is written as its count, "x", then the element's type name.
    QTest::newRow("array") << QByteArray(
                                  "<Datatype xsi:type=\"ArrayT\" count=\"4\"><SimpleDatatype "
                                  "xsi:type=\"UIntegerT\" bitLength=\"16\"/></Datatype>")
                           << "ArrayT(4 x UIntegerT(16))";
    // xsi is recognised by its namespace URI, not by its prefix, so s:type bound to the same URI
    // counts as a type.
    QTest::newRow("xsi under another prefix")
        << QByteArray("<Datatype xmlns:s=\"http://www.w3.org/2001/XMLSchema-instance\" "
                      "s:type=\"UIntegerT\" bitLength=\"8\"/>")
        << "UIntegerT(8)";
    // An attribute named type in another namespace is not read as the datatype.
    QTest::newRow("type of another namespace")
        << QByteArray("<Datatype xmlns:o=\"urn:other\" o:type=\"UIntegerT\" bitLength=\"8\"/>")
        << "";
    // 200 elements of 16 bits make 3200 bits, which the parser refuses, while the 4-element array
    // above is accepted.
    QTest::newRow("array too large")
        << QByteArray("<Datatype xsi:type=\"ArrayT\" count=\"200\"><SimpleDatatype "
                      "xsi:type=\"UIntegerT\" bitLength=\"16\"/></Datatype>")
        << "";
}

void TestIoddParser::types()
{
    QFETCH(QByteArray, type);
    QFETCH(QString, typeName);
    const IoddParseResult result = IoddParser::parse(iodd(variable(type)), "t.xml", "en");
    // Type problems never fail the whole parse, so every row must parse successfully.
    QVERIFY2(result.ok(), qPrintable(result.firstError()));
    const ParameterVariable* v = result.document.variable(64);
    if (typeName.isEmpty()) {
        QVERIFY(v == nullptr);
        QVERIFY(!result.problems.isEmpty());
        QVERIFY(result.problems.first().line > 0);
        return;
    }
    QVERIFY(v != nullptr);
    QCOMPARE(v->type->typeName(), typeName);
    QCOMPARE(v->name, QStringLiteral("Alpha"));
    QCOMPARE(v->access, ParameterVariable::Access::ReadWrite);
}

// DecimalText must match QStringView's conversions exactly, both the value and the ok flag, for
// each row. The rows cover signs, leading zeros, spaces around the digits, empty or partial input,
// non-decimal forms, values on both sides of the 32-bit and 64-bit limits, and a non-ASCII
// character.
void TestIoddParser::numbersReadAsQtReadsThem_data()
{
    QTest::addColumn<QString>("text");
    for (const char* text : {"0",
                             "7",
                             "-0",
                             "007",
                             "-12",
                             "+12",
                             " 12",
                             "12 ",
                             "",
                             "-",
                             "1.5",
                             "1e3",
                             "0x10",
                             "x",
                             "999999999",
                             "-999999999",
                             "2147483647",
                             "2147483648",
                             "-2147483648",
                             "-2147483649",
                             "4294967295",
                             "4294967296",
                             "999999999999999",
                             "9007199254740993",
                             "999999999999999999",
                             "-999999999999999999",
                             "9223372036854775807",
                             "9223372036854775808",
                             "-9223372036854775808",
                             "18446744073709551615",
                             "18446744073709551616",
                             "\xd9\xa3"})
        QTest::newRow(text) << QString::fromUtf8(text);
}

void TestIoddParser::numbersReadAsQtReadsThem()
{
    QFETCH(QString, text);
    bool ok = false;
    bool qtOk = false;
    // ok and qtOk are reused by every call below, each of which sets them again before they are
    // compared.
    QCOMPARE(DecimalText::toInt(text, &ok), QStringView(text).toInt(&qtOk));
    QCOMPARE(ok, qtOk);
    QCOMPARE(DecimalText::toUInt(text, &ok), QStringView(text).toUInt(&qtOk));
    QCOMPARE(ok, qtOk);
    QCOMPARE(DecimalText::toLongLong(text, &ok), QStringView(text).toLongLong(&qtOk));
    QCOMPARE(ok, qtOk);
    QCOMPARE(DecimalText::toULongLong(text, &ok), QStringView(text).toULongLong(&qtOk));
    QCOMPARE(ok, qtOk);
    const double d = DecimalText::toDouble(text, &ok);
    const double qtD = QStringView(text).toDouble(&qtOk);
    QCOMPARE(ok, qtOk);
    QCOMPARE(d, qtD);
    // QCOMPARE treats -0.0 and 0.0 as equal, so the sign is compared on its own to keep the "-0"
    // row meaningful.
    QCOMPARE(std::signbit(d), std::signbit(qtD));
}

void TestIoddParser::truncatedAtEveryLength()
{
    const QByteArray whole = iodd(variable("<Datatype xsi:type=\"UIntegerT\" bitLength=\"8\"/>"));
    QVERIFY(IoddParser::parse(whole, "t.xml").ok());
    // Every strict prefix must be refused with a non-empty error. The loop stops at size() - 1
    // because dropping only the final newline still leaves a complete document.
    for (qsizetype n = 0; n < whole.size() - 1; ++n) {
        const IoddParseResult r = IoddParser::parse(whole.left(n), "t.xml");
        QVERIFY2(!r.ok(), qPrintable(QString::number(n)));
        QVERIFY(!r.firstError().isEmpty());
    }
}

void TestIoddParser::deepNestingRefused()
{
    QByteArray xml = "<IODevice>";
    // 100 nested <a> elements that are never closed. The expected "deeper than" error, rather than
    // an early-end error, shows the depth limit is checked while elements open, before the input
    // runs out.
    for (int i = 0; i < 100; ++i)
        xml += "<a>";
    const IoddParseResult r = IoddParser::parse(xml, "deep.xml");
    QVERIFY(!r.ok());
    QVERIFY2(r.firstError().contains(QLatin1String("deeper than")), qPrintable(r.firstError()));
}

// Parses the bundled sample IODD in three languages. Names, groups and units come from the
// requested language's texts, and the group text takes the form "Parameter / Switching".
void TestIoddParser::menusAndLanguages()
{
    QFile file(sourceDir() +
               QStringLiteral("/deviceparameters/iodd/Sim-PS100-20250101-IODD1.1.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    const IoddParseResult en = IoddParser::parse(xml, "ps100.xml", "en");
    QVERIFY2(en.ok(), qPrintable(en.firstError()));
    QCOMPARE(en.document.vendorId, quint16(1));
    QCOMPARE(en.document.deviceId, quint32(1));
    QCOMPARE(en.document.productNames, QStringList{QStringLiteral("PS-100 pressure sensor")});
    const ParameterVariable* sp = en.document.variable(64);
    QVERIFY(sp != nullptr);
    QCOMPARE(sp->name, QStringLiteral("Switch point 1"));
    QCOMPARE(sp->group, QStringLiteral("Parameter / Switching"));
    QCOMPARE(sp->unit, QStringLiteral("bar"));
    QCOMPARE(sp->defaultValue, QStringLiteral("10"));
    // The sample marks variable 68 as changing other variables; the model's re-read test depends
    // on this flag.
    QVERIFY(en.document.variable(68)->modifiesOtherVariables);
    QCOMPARE(en.document.variable(70)->group, QStringLiteral("Observation"));
    // The first menu entry comes first; standard references keep their standard type.
    QCOMPARE(en.document.variables.first().id, QStringLiteral("V_VendorName"));
    QCOMPARE(en.document.variable(0x24)->type->singleValues.size(), 5);

    // The German parse must give the German name and group for the same variable.
    const IoddParseResult de = IoddParser::parse(xml, "ps100.xml", "de");
    QCOMPARE(de.document.language, QStringLiteral("de"));
    QCOMPARE(de.document.variable(64)->name, QStringLiteral("Schaltpunkt 1"));
    QCOMPARE(de.document.variable(64)->group, QStringLiteral("Parameter / Schalten"));
    // Texts missing in the language come from the primary one.
    QCOMPARE(de.document.variable(66)->name, QStringLiteral("Output function"));
    // For "fr" the English name is expected too.
    const IoddParseResult fr = IoddParser::parse(xml, "ps100.xml", "fr");
    QCOMPARE(fr.document.variable(64)->name, QStringLiteral("Switch point 1"));
}

// Every bundled IODD must parse with no problems at all, report the given identity and have menus
// that put each variable in a group.
void TestIoddParser::ownIoddFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("vendorId");
    QTest::addColumn<int>("deviceId");
    QTest::newRow("PS-100") << "Sim-PS100-20250101-IODD1.1.xml" << 1 << 1;
    QTest::newRow("QS0410") << "VYRK-QS0410-20250101-IODD1.1.xml" << 0x0B7D << 0x0410;
    QTest::newRow("QS1712") << "VYRK-QS1712-20250101-IODD1.1.xml" << 0x0B7D << 0x1712;
}

void TestIoddParser::ownIoddFiles()
{
    QFETCH(QString, file);
    QFETCH(int, vendorId);
    QFETCH(int, deviceId);
    QFile f(sourceDir() + QStringLiteral("/deviceparameters/iodd/") + file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const IoddParseResult r = IoddParser::parse(f.readAll(), file, "en");
    QVERIFY2(r.ok(), qPrintable(r.firstError()));
    // ok() alone would still allow dropped variables, so problems is also required to be empty.
    QVERIFY2(r.problems.isEmpty(), qPrintable(r.firstError()));
    QCOMPARE(int(r.document.vendorId), vendorId);
    QCOMPARE(int(r.document.deviceId), deviceId);
    QVERIFY(r.document.hasMenus);
    for (const ParameterVariable& v : r.document.variables)
        QVERIFY2(!v.group.isEmpty(), qPrintable(v.id));
}

void TestIoddParser::encodingsAndLineEnds_data()
{
    QTest::addColumn<QByteArray>("xml");

    QFile f(sourceDir() + QStringLiteral("/deviceparameters/iodd/Sim-PS100-20250101-IODD1.1.xml"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // A start tag over three lines, with a length the parser refuses: the problem is placed on
    // the line where the tag ends.
    QByteArray utf8 = f.readAll();
    QVERIFY(utf8.contains("bitLength=\"16\""));
    utf8.replace("bitLength=\"16\"", "\n\nbitLength=\"99\"");
    const QString text = QString::fromUtf8(utf8);
    QVERIFY(text.contains(QStringLiteral("encoding=\"UTF-8\"")));
    QString declared = text;
    // The UTF-16 rows also change the encoding declaration so that it agrees with the bytes.
    declared.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"UTF-16\""));
    QTest::newRow("utf-8") << utf8;
    QTest::newRow("utf-16le") << QByteArray("\xff\xfe") +
                                     QByteArray(reinterpret_cast<const char*>(declared.utf16()),
                                                declared.size() * 2);
    QByteArray be;
    // Big-endian is built by hand: the high byte of each code unit, then the low byte.
    for (const QChar c : declared) {
        be.append(char(c.unicode() >> 8));
        be.append(char(c.unicode() & 0xff));
    }
    QTest::newRow("utf-16be") << QByteArray("\xfe\xff") + be;
    for (const char* name : {"ISO-8859-1", "windows-1252"}) {
        QString latin = text;
        latin.replace(QStringLiteral("encoding=\"UTF-8\""),
                      QStringLiteral("encoding=\"%1\"").arg(QLatin1String(name)));
        // toLatin1() gives one byte per character, so these rows pass only while the texts being
        // checked fit in Latin-1.
        QTest::newRow(name) << latin.toLatin1();
    }
    QByteArray crlf = utf8;
    QTest::newRow("crlf") << crlf.replace("\n", "\r\n");
    QByteArray cr = utf8;
    QTest::newRow("cr") << cr.replace("\n", "\r");
}

void TestIoddParser::encodingsAndLineEnds()
{
    QFETCH(QByteArray, xml);
    const IoddParseResult r = IoddParser::parse(xml, "ps100.xml", "de");
    QVERIFY2(r.ok(), qPrintable(r.firstError()));
    QCOMPARE(r.document.variable(64)->name, QStringLiteral("Schaltpunkt 1"));
    QCOMPARE(r.document.variable(64)->unit, QStringLiteral("bar"));
    // The only problem expected is the bitLength of 99 inserted above, which the parser refuses.
    QVERIFY(!r.problems.isEmpty());
    QCOMPARE(r.problems.first().toString(),
             QStringLiteral("ps100.xml:68: UIntegerT needs a bitLength from 1 to 64"));
}

QTEST_GUILESS_MAIN(TestIoddParser)
#include "tst_ioddparser.moc"
