#pragma once

#include <QtGlobal>

#include <optional>

// Ways in which the simulated master can misbehave. All switches off by default.
struct SimFaults
{
    // The next N requests get no answer and change nothing.
    int ignoreNext = 0;
    // Every request of this function gets no answer; when ignoreAddress is set, only those
    // that also carry that address (item or port).
    std::optional<quint8> ignoreFunction;
    std::optional<quint8> ignoreAddress;
    // With ignoreFunction: only those with this control byte (0x01 read, 0x05 write).
    std::optional<quint8> ignoreControl;
    // Share of requests lost at random (0..1); the seed makes a run repeatable.
    double dropShare = 0.0;
    quint32 seed = 1;
    int replyDelayMs = 0;
    bool duplicateResponses = false;
    // TCP responses go out in writes of at most this many bytes (0: one write per frame).
    int tcpWriteChunk = 0;
    // A TCP connection is closed once it has carried this many request frames (0: never).
    int tcpCloseAfterFrames = 0;
    bool wrongChecksum = false;
    // Random bytes sent in front of every response (0: none).
    int garbageBytes = 0;
    // Writes (port-function block, network settings, MAC, ISDU) are acknowledged, but the
    // master keeps the first value byte of each one higher: a read-back shows something else.
    bool alterWrites = false;
};
