// Micro-benchmarks of the request builders, the response decoder and the TCP reassembly, each
// beside a plain memcpy of the same bytes in the same run (scripts/protocol-ratios.py prints
// each as a multiple of its memcpy).
#include "protocol/ResponseDecoder.h"
#include "protocol/StreamReassembler.h"
#include "protocol/uProtocol.h"
#include "tests/support/TestFrames.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Forwards to the shared test helper, so each response below reads as control, address, function
// and payload.
QByteArray frame(quint8 control, quint8 address, quint8 function, const QByteArray& data)
{
    return testFrame(control, address, function, data);
}

// Small responses of every kind that allocates nothing.
QList<QByteArray> smallResponses()
{
    // Each entry is one complete frame; the third is given as raw bytes rather than built by
    // frame(). The decode benchmark, its memcpy floor and mixedStream all draw on this list, so a
    // change here changes all three alike.
    return {
        frame(1, 0x11, 0, QByteArray::fromHex("6400A8C000FFFFFF0100A8C0")),
        frame(1, 2, 0xA1, QByteArray::fromHex("4100000201 00")),
        QByteArray::fromHex("68 03 00 05 20 00 25 16"),
        frame(5, 0, 1, {}),
        frame(5, 2, 0xA1, QByteArray::fromHex("400000")),
        frame(1, 0, 1, QByteArray(32, '\xAA')),
    };
}

// Reinterprets the array's bytes as unsigned without copying; the pointer stays usable only while
// the array lives and is not modified.
const quint8* u8(const QByteArray& a)
{
    return reinterpret_cast<const quint8*>(a.constData());
}

// Builds every request once per iteration into the same buffer, each call overwriting the last,
// and sums their lengths so the byte rate reflects what was actually written.
void BM_BuildEveryRequest(benchmark::State& state)
{
    quint8 buf[300];
    const quint8 data[4] = {1, 2, 3, 4};
    const quint8 block[224] = {};
    const quint8 mac[6] = {1, 2, 3, 4, 5, 6};
    // The envelope needs a buffer of its own because MakeCCLinkUDPFrame is given buf, which still
    // holds the request it wraps, and writes the result here.
    quint8 envelope[320];
    std::int64_t bytes = 0;
    for (auto _ : state) {
        int n = 0;
        n += MakeReadOrderNoFrame(buf);
        n += MakeReadHardwareVerFrame(buf);
        n += MakeReadFirmwareVerFrame(buf);
        n += MakeReadMACFrame(buf);
        n += MakeReadNetworkFrame(buf);
        n += MakeReadPortFunctionParametersFrame(buf);
        n += MakeReadSlaveStationInfoFrame(buf, 3);
        n += MakeReadSingleFrame(buf, 2, 0x40, 0);
        n += MakeWriteSingleFrame(buf, 2, 0x40, 0, data, 4);
        n += MakeWriteNetworkFrame(buf, 0xC0A80064, 0xFFFFFF00, 0xC0A80001);
        n += MakeWriteMACFrame(buf, mac);
        n += MakeReadIPPortFrame(1, 0x7F000001, 20000, buf);
        // m is kept apart because the envelope call needs the length of the request still in buf;
        // any builder call placed between these two lines would overwrite that request.
        const int m = MakeWritePortFunctionParametersFrame(buf, block, 224);
        n += m + MakeCCLinkUDPFrame(buf, quint32(m), envelope);
        // Without these, the compiler could drop the writes, since nothing reads either buffer.
        benchmark::DoNotOptimize(buf);
        benchmark::DoNotOptimize(envelope);
        bytes += n;
    }
    // 14 is the number of builder calls in the loop, counting the envelope; it must change with
    // them.
    state.SetItemsProcessed(state.iterations() * 14);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_BuildEveryRequest);

// Each frame is checked and then decoded; a frame that decodes as an ISDU read is decoded a second
// time with DecodeIsduRead, so those frames cost two decodes.
void BM_DecodeSmallResponses(benchmark::State& state)
{
    const QList<QByteArray> responses = smallResponses();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const QByteArray& r : responses) {
            const auto* p = u8(r);
            const std::size_t n = std::size_t(r.size());
            // SkipWithError marks the run failed and ends the loop at its next check, so the
            // current pass still decodes the remaining frames.
            if (!CheckFrame(p, n))
                state.SkipWithError("frame rejected");
            DecodedResponse d = DecodeResponse(p, n);
            if (d.kind == DecodedResponse::Kind::IsduRead) {
                IsduReadResult isdu;
                benchmark::DoNotOptimize(DecodeIsduRead(p, n, &isdu));
                benchmark::DoNotOptimize(isdu);
            }
            benchmark::DoNotOptimize(d);
            bytes += qsizetype(n);
        }
    }
    // Items are frames, six per iteration with the list as it stands.
    state.SetItemsProcessed(state.iterations() * responses.size());
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DecodeSmallResponses);

// Unlike the small-response benchmark, this one calls neither CheckFrame nor a second decoder, so
// only DecodeResponse is timed.
void BM_DecodeTextResponses(benchmark::State& state)
{
    const QList<QByteArray> responses = {frame(1, 1, 0, "QMPL10"), frame(1, 2, 0, "HW 1.0"),
                                         frame(1, 0x10, 0, QByteArray::fromHex("001A2B3C4D5E"))};
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const QByteArray& r : responses) {
            DecodedResponse d = DecodeResponse(u8(r), std::size_t(r.size()));
            benchmark::DoNotOptimize(d);
            bytes += r.size();
        }
    }
    state.SetItemsProcessed(state.iterations() * responses.size());
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DecodeTextResponses);

// A fresh record is decoded each iteration, so no decoded state carries from one iteration to the
// next.
void BM_DecodeIdentity(benchmark::State& state)
{
    const QByteArray f = testIdentityFrame(3);
    for (auto _ : state) {
        if (!CheckFrame(u8(f), std::size_t(f.size())))
            state.SkipWithError("frame rejected");
        IdentityRecord r;
        if (!DecodeIdentity(u8(f), std::size_t(f.size()), &r))
            state.SkipWithError("identity rejected");
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * f.size());
}
BENCHMARK(BM_DecodeIdentity);

// Concatenates whole frames, picked from the small responses and one identity frame, until the
// target is reached. The fixed seed gives the same stream on every run and to both benchmarks that
// call it. Because the loop stops only after a frame reaches or passes the target, the stream can
// exceed it by up to one frame. *frames counts the frames appended.
std::vector<quint8> mixedStream(std::size_t target, std::size_t* frames)
{
    const QList<QByteArray> kinds = smallResponses() + QList<QByteArray>{testIdentityFrame(3)};
    std::vector<quint8> out;
    std::mt19937 rng(42);
    *frames = 0;
    while (out.size() < target) {
        // Picks an index in [0, kinds.size()), seven kinds here.
        const QByteArray& f = kinds[qsizetype(rng() % std::size_t(kinds.size()))];
        out.insert(out.end(), u8(f), u8(f) + f.size());
        ++*frames;
    }
    return out;
}

// Splits total into chunk sizes drawn from 1 to 2048 with a fixed seed. The last chunk is cut so
// the sizes add up to total exactly: for a total of 3000 and draws of 2048 and 1500, the chunks
// are 2048 and 952.
std::vector<std::size_t> randomChunks(std::size_t total)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> size(1, 2048);
    std::vector<std::size_t> chunks;
    for (std::size_t done = 0; done < total;) {
        const std::size_t n = std::min(size(rng), total - done);
        chunks.push_back(n);
        done += n;
    }
    return chunks;
}

// Feeds the stream in chunks that split frames at arbitrary points and counts the frames the
// reassembler delivers that pass CheckFrame. A new reassembler each iteration means no partial
// frame carries over, so seen must equal the number of frames built.
void BM_ReassembleMiB(benchmark::State& state)
{
    std::size_t frames = 0;
    const std::vector<quint8> stream = mixedStream(1 << 20, &frames);
    const std::vector<std::size_t> chunks = randomChunks(stream.size());
    for (auto _ : state) {
        StreamReassembler r;
        std::size_t seen = 0;
        std::size_t pos = 0;
        for (std::size_t n : chunks) {
            r.feed(stream.data() + pos, n,
                   [&](const quint8* p, std::size_t len) { seen += CheckFrame(p, len) ? 1 : 0; });
            // The chunks add up to the stream's size, so pos ends exactly at its end.
            pos += n;
        }
        if (seen != frames)
            state.SkipWithError("frames lost");
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(frames));
    state.SetBytesProcessed(state.iterations() * std::int64_t(stream.size()));
}
BENCHMARK(BM_ReassembleMiB);

// The floors: copying the same bytes once, in the same pieces. Each is named after the
// benchmark it stands beside, with "Memcpy" for the first word.

void BM_MemcpyEveryRequest(benchmark::State& state)
{
    // The 14 requests as BM_BuildEveryRequest builds them.
    quint8 buf[300];
    QList<QByteArray> requests;
    // Copies the first n bytes of buf, so each request outlives the next builder call that
    // overwrites buf.
    const auto keep = [&](int n) { requests.append(QByteArray(reinterpret_cast<char*>(buf), n)); };
    const quint8 data[4] = {1, 2, 3, 4};
    const quint8 block[224] = {};
    const quint8 mac[6] = {1, 2, 3, 4, 5, 6};
    keep(MakeReadOrderNoFrame(buf));
    keep(MakeReadHardwareVerFrame(buf));
    keep(MakeReadFirmwareVerFrame(buf));
    keep(MakeReadMACFrame(buf));
    keep(MakeReadNetworkFrame(buf));
    keep(MakeReadPortFunctionParametersFrame(buf));
    keep(MakeReadSlaveStationInfoFrame(buf, 3));
    keep(MakeReadSingleFrame(buf, 2, 0x40, 0));
    keep(MakeWriteSingleFrame(buf, 2, 0x40, 0, data, 4));
    keep(MakeWriteNetworkFrame(buf, 0xC0A80064, 0xFFFFFF00, 0xC0A80001));
    keep(MakeWriteMACFrame(buf, mac));
    keep(MakeReadIPPortFrame(1, 0x7F000001, 20000, buf));
    // Built in the same order as in BM_BuildEveryRequest, so the envelope below wraps the
    // port-function request while it is still in buf.
    const int m = MakeWritePortFunctionParametersFrame(buf, block, 224);
    keep(m);
    quint8 envelope[320];
    requests.append(QByteArray(reinterpret_cast<char*>(envelope),
                               MakeCCLinkUDPFrame(buf, quint32(m), envelope)));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const QByteArray& r : requests) {
            std::memcpy(buf, r.constData(), std::size_t(r.size()));
            // Makes the copy count as observable, so it is not removed as a dead store.
            benchmark::ClobberMemory();
            bytes += r.size();
        }
    }
    state.SetItemsProcessed(state.iterations() * requests.size());
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MemcpyEveryRequest);

void BM_MemcpyTextResponses(benchmark::State& state)
{
    const QList<QByteArray> responses = {frame(1, 1, 0, "QMPL10"), frame(1, 2, 0, "HW 1.0"),
                                         frame(1, 0x10, 0, QByteArray::fromHex("001A2B3C4D5E"))};
    quint8 work[64];
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const QByteArray& r : responses) {
            std::memcpy(work, r.constData(), std::size_t(r.size()));
            benchmark::ClobberMemory();
            bytes += r.size();
        }
    }
    state.SetItemsProcessed(state.iterations() * responses.size());
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MemcpyTextResponses);

void BM_MemcpyIdentity(benchmark::State& state)
{
    const QByteArray f = testIdentityFrame(3);
    // Sized exactly to the frame, so each copy moves the whole frame and nothing more.
    std::vector<quint8> work(std::size_t(f.size()));
    for (auto _ : state) {
        std::memcpy(work.data(), f.constData(), work.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * f.size());
}
BENCHMARK(BM_MemcpyIdentity);

void BM_MemcpySmallResponses(benchmark::State& state)
{
    const QList<QByteArray> responses = smallResponses();
    quint8 work[4097];
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const QByteArray& r : responses) {
            std::memcpy(work, r.constData(), std::size_t(r.size()));
            benchmark::ClobberMemory();
            bytes += r.size();
        }
    }
    state.SetItemsProcessed(state.iterations() * responses.size());
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MemcpySmallResponses);

void BM_MemcpyMiB(benchmark::State& state)
{
    std::size_t frames = 0;
    const std::vector<quint8> stream = mixedStream(1 << 20, &frames);
    const std::vector<std::size_t> chunks = randomChunks(stream.size());
    // 2048 is the largest chunk randomChunks can return, so every chunk fits.
    std::vector<quint8> dst(2048);
    for (auto _ : state) {
        std::size_t pos = 0;
        for (std::size_t n : chunks) {
            std::memcpy(dst.data(), stream.data() + pos, n);
            benchmark::ClobberMemory();
            pos += n;
        }
    }
    // Uses the same item and byte counts as BM_ReassembleMiB, so their rates compare like with
    // like.
    state.SetItemsProcessed(state.iterations() * std::int64_t(frames));
    state.SetBytesProcessed(state.iterations() * std::int64_t(stream.size()));
}
BENCHMARK(BM_MemcpyMiB);

} // namespace

// Supplies main, which parses the library's flags and runs every benchmark registered above.
BENCHMARK_MAIN();
