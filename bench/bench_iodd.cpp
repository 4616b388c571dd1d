// Reading a 1 MiB IODD beside its floor: the same bytes read by expat, namespaces processed,
// every element, attribute and piece of text handed to callbacks that do nothing. The Qt
// reader the parser used before is kept beside it for reference: QXmlStreamReader token by
// token through a QBuffer, and handed the whole array, which makes it decode the document into
// one string first and costs more.
#include "bench/SyntheticIodd.h"
#include "deviceparameters/IoddParser.h"
#include "deviceparameters/XmlTree.h"

#include <QBuffer>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>
#include <expat.h>

namespace {

const QByteArray& oneMegabyte()
{
    static const QByteArray xml = syntheticIodd(0, 1024 * 1024);
    return xml;
}

// A hostile file: 60 000 elements, each with a name of its own.
const QByteArray& distinctNames()
{
    static const QByteArray xml = [] {
        QByteArray x = "<IODevice>";
        for (int i = 0; i < 60000; ++i)
            x += "<a" + QByteArray::number(100000 + i) + "x/>";
        return x + "</IODevice>";
    }();
    return xml;
}

int scan(QXmlStreamReader& reader)
{
    int tokens = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        ++tokens;
    }
    return tokens;
}

int expatScan(const QByteArray& xml)
{
    int events = 0;
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
    XML_SetUserData(parser, &events);
    XML_SetElementHandler(
        parser, [](void* data, const char*, const char**) { ++*static_cast<int*>(data); },
        [](void*, const char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const char*, int) {});
    XML_Parse(parser, xml.constData(), int(xml.size()), XML_TRUE);
    XML_ParserFree(parser);
    return events;
}

// The floor: what the parser's reader does, and nothing more.
void BM_ExpatScanRest(benchmark::State& state)
{
    const QByteArray& xml = oneMegabyte();
    for (auto _ : state)
        benchmark::DoNotOptimize(expatScan(xml));
    state.counters["bytes"] = double(xml.size());
    state.SetBytesProcessed(state.iterations() * xml.size());
}

void BM_XmlScanRest(benchmark::State& state)
{
    const QByteArray& xml = oneMegabyte();
    for (auto _ : state) {
        QBuffer device;
        device.setData(xml);
        device.open(QIODevice::ReadOnly);
        QXmlStreamReader reader(&device);
        benchmark::DoNotOptimize(scan(reader));
    }
    state.counters["bytes"] = double(xml.size());
    state.SetBytesProcessed(state.iterations() * xml.size());
}

void BM_XmlScanWholeRest(benchmark::State& state)
{
    const QByteArray& xml = oneMegabyte();
    for (auto _ : state) {
        QXmlStreamReader reader(xml);
        benchmark::DoNotOptimize(scan(reader));
    }
    state.SetBytesProcessed(state.iterations() * xml.size());
}

// The first half of the parser: the bounded element tree alone.
void BM_XmlTree(benchmark::State& state)
{
    const QByteArray& xml = oneMegabyte();
    for (auto _ : state) {
        XmlTree tree;
        benchmark::DoNotOptimize(tree.read(xml, QStringLiteral("bench.xml")));
    }
    state.SetBytesProcessed(state.iterations() * xml.size());
}

void BM_ParseIodd(benchmark::State& state)
{
    const QByteArray& xml = oneMegabyte();
    int variables = 0;
    for (auto _ : state) {
        const IoddParseResult r =
            IoddParser::parse(xml, QStringLiteral("bench.xml"), QStringLiteral("de"));
        variables = int(r.document.variables.size());
        benchmark::DoNotOptimize(variables);
    }
    state.counters["variables"] = variables;
    state.counters["bytes"] = double(xml.size());
    state.SetBytesProcessed(state.iterations() * xml.size());
}

void BM_ExpatDistinctNamesRest(benchmark::State& state)
{
    const QByteArray& xml = distinctNames();
    for (auto _ : state)
        benchmark::DoNotOptimize(expatScan(xml));
}

void BM_DistinctNamesRest(benchmark::State& state)
{
    const QByteArray& xml = distinctNames();
    for (auto _ : state) {
        QBuffer device;
        device.setData(xml);
        device.open(QIODevice::ReadOnly);
        QXmlStreamReader reader(&device);
        benchmark::DoNotOptimize(scan(reader));
    }
    state.counters["bytes"] = double(xml.size());
}

// Refused for want of an identity once the whole tree has been read. Each name is new, so the
// time should grow with the file, not with the square of its names.
void BM_ParseDistinctNames(benchmark::State& state)
{
    const QByteArray& xml = distinctNames();
    for (auto _ : state) {
        const IoddParseResult r = IoddParser::parse(xml, QStringLiteral("bench.xml"));
        benchmark::DoNotOptimize(r.problems.size());
    }
}

} // namespace

BENCHMARK(BM_ExpatScanRest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlScanRest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlScanWholeRest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseIodd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpatDistinctNamesRest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistinctNamesRest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseDistinctNames)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
