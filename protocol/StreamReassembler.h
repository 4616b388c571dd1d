#pragma once

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <cstring>

// Cuts the TCP byte stream from the master into device frames. Holds at most 2048 bytes;
// a stream that is out of step, or a frame that can never fit, asks for the connection to be
// closed and leaves the buffer empty.
class StreamReassembler
{
public:
    static constexpr std::size_t kCapacity = 2048;
    static constexpr std::size_t kMaxChunk = 4095; // larger chunks are ignored

    enum class Result
    {
        Ok,
        CloseConnection
    };

    // Calls onFrame(const quint8*, std::size_t) for every complete frame, in order.
    template <typename OnFrame> Result feed(const quint8* chunk, std::size_t len, OnFrame&& onFrame)
    {
        if (len > kMaxChunk)
            return Result::Ok;
        while (len > 0) {
            const std::size_t room = kCapacity - m_len;
            const std::size_t take = len < room ? len : room;
            std::memcpy(m_buf.data() + m_len, chunk, take);
            m_len += take;
            chunk += take;
            len -= take;
            if (!drain(onFrame)) {
                clear();
                return Result::CloseConnection;
            }
            // A full buffer that yields no frame can only hold a frame that never fits.
            if (len > 0 && m_len == kCapacity) {
                m_closeReason = "oversized frame, larger than the 2048-byte buffer";
                clear();
                return Result::CloseConnection;
            }
        }
        return Result::Ok;
    }

    void clear() { m_len = 0; }
    // Why the last CloseConnection was asked for.
    const char* closeReason() const { return m_closeReason; }
    std::size_t size() const { return m_len; }
    const quint8* data() const { return m_buf.data(); }

private:
    template <typename OnFrame> bool drain(OnFrame& onFrame)
    {
        std::size_t pos = 0;
        bool ok = true;
        while (m_len - pos >= 6) {
            const quint8* p = m_buf.data() + pos;
            if (p[0] != 0x68) {
                m_closeReason = "stream out of step, no start byte 68";
                ok = false;
                break;
            }
            const std::size_t frameLen = (p[1] | (std::size_t(p[2]) << 8)) + 5;
            if (frameLen > kCapacity) {
                m_closeReason = "oversized frame, larger than the 2048-byte buffer";
                ok = false;
                break;
            }
            if (m_len - pos < frameLen)
                break;
            onFrame(p, frameLen);
            pos += frameLen;
        }
        if (!ok)
            return false;
        if (pos > 0) {
            std::memmove(m_buf.data(), m_buf.data() + pos, m_len - pos);
            m_len -= pos;
        }
        return true;
    }

    std::array<quint8, kCapacity> m_buf{};
    std::size_t m_len = 0;
    const char* m_closeReason = "";
};
