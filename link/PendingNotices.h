#pragma once

#include <QtGlobal>

#include <map>
#include <mutex>
#include <tuple>

// The notices of one window that are posted but not yet being delivered. Bounds what a
// flood from the network can queue up: once a few notices of one message wait, an equal one
// (same message, wParam and lParam) adds nothing, because the window reads the value from the
// link state when it handles the waiting one; and no message may have more than a fixed number
// waiting. Below the first bound every notice is delivered, as duplicates may matter to a window.
class PendingNotices
{
public:
    static constexpr int kMergeFrom = 4;
    static constexpr int kMaxPending = 256;

    // True when the notice is to be posted; it then counts as pending until released.
    bool admit(int message, quintptr wParam, qintptr lParam);
    void release(int message, quintptr wParam, qintptr lParam);
    int pending(int message) const;

private:
    using Key = std::tuple<int, quintptr, qintptr>;

    mutable std::mutex m_mutex;
    std::map<Key, int> m_equal;
    std::map<int, int> m_total;
};
