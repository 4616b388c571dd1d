// Describing one frame in words, as the traffic view and the frame trace do for every frame.
#include "protocol/uProtocol.h"
#include "tests/support/TestFrames.h"
#include "traffic/FrameDescriber.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

namespace {

// Builds the frame once into a stack buffer and copies only as many bytes as MakeWriteSingleFrame
// reports.
QByteArray isduWrite()
{
    quint8 buf[kRequestBufferLen];
    const quint8 data[] = {0x01, 0x00};
    return QByteArray(reinterpret_cast<const char*>(buf),
                      MakeWriteSingleFrame(buf, 3, 0x40, 0, data, 2));
}

// Pointer and length are taken outside the timed loop, so each iteration measures only
// FrameDescriber::describe. DoNotOptimize keeps the unused text from being optimised away.
void describe(benchmark::State& state, const QByteArray& frame, TrafficDirection direction)
{
    const auto* p = reinterpret_cast<const quint8*>(frame.constData());
    const auto n = std::size_t(frame.size());
    for (auto _ : state) {
        QString text = FrameDescriber::describe(p, n, direction);
        benchmark::DoNotOptimize(text);
    }
}

void BM_DescribeIsduWrite(benchmark::State& state)
{
    describe(state, isduWrite(), TrafficDirection::Sent);
}
void BM_DescribeIdentityAnswer(benchmark::State& state)
{
    describe(state, testIdentityFrame(2), TrafficDirection::Received);
}
void BM_DescribeOrderNumber(benchmark::State& state)
{
    describe(state, testFrame(1, 1, 0, "QMPL10"), TrafficDirection::Received);
}
void BM_DescribeIsduAnswer32(benchmark::State& state)
{
    // The payload is four bytes given in hex followed by 32 'A' bytes, 36 bytes in all, which
    // makes this the longest frame of the four.
    describe(state, testFrame(1, 2, 0xA1, QByteArray::fromHex("10000020") + QByteArray(32, 'A')),
             TrafficDirection::Received);
}

} // namespace

// BENCHMARK_MAIN supplies main() and runs every registered case.
BENCHMARK(BM_DescribeIsduWrite);
BENCHMARK(BM_DescribeIdentityAnswer);
BENCHMARK(BM_DescribeOrderNumber);
BENCHMARK(BM_DescribeIsduAnswer32);
BENCHMARK_MAIN();
