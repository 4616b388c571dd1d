#pragma once

#include <QtGlobal>

#include <cstddef>

// What answer a request waits for, and what answer a response is. Frames carry no transaction
// number, so a request is told apart by what it asks: the kind of answer, for a device
// identity the port, for an ISDU read the port, index and subindex. An ISDU write
// acknowledgement carries nothing defined that tells writes apart, so any one answers any
// ISDU write.
struct AnswerKey
{
    enum class Kind : quint8
    {
        None, // no decoded answer ends the wait
        OrderNo,
        HardwareVer,
        FirmwareVer,
        PortFunctionBlock,
        PortFunctionWrite,
        Identity,
        IsduRead,
        IsduWrite,
        Registration,
        Mac,
        Network,
        MacWrite,
        NetworkWrite,
    };

    Kind kind = Kind::None;
    quint8 port = 0;
    quint16 index = 0;
    quint8 subIndex = 0;

    static AnswerKey of(Kind kind) { return AnswerKey{kind, 0, 0, 0}; }
    static AnswerKey identity(quint8 port) { return AnswerKey{Kind::Identity, port, 0, 0}; }
    static AnswerKey isduRead(quint8 port, quint16 index, quint8 subIndex)
    {
        return AnswerKey{Kind::IsduRead, port, index, subIndex};
    }
    // The answer a request frame of the request builders waits for; None for a frame too short
    // to tell.
    static AnswerKey awaitedBy(const quint8* frame, std::size_t len);
    // What a frame that passed CheckFrame answers; None for anything that answers no request.
    static AnswerKey answeredBy(const quint8* frame, std::size_t len);

    // True when this answer ends the wait for a request awaiting `awaited`.
    bool answers(const AnswerKey& awaited) const { return kind != Kind::None && *this == awaited; }

    bool operator==(const AnswerKey&) const = default;
};
