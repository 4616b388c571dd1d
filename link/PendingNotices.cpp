/*
 * Decides which notices may be posted by counting pending ones per message and per exact message,
 * wParam and lParam. admit increments both counts and release decrements both, erasing entries
 * that reach zero. All three methods lock the same mutex.
 */
#include "link/PendingNotices.h"

bool PendingNotices::admit(int message, quintptr wParam, qintptr lParam)
{
    std::lock_guard lock(m_mutex);
    int& total = m_total[message];
    if (total >= kMaxPending)
        return false;
    const Key key{message, wParam, lParam};
    // Example: once four notices of message M are pending, a fifth one equal to a waiting one is
    // refused, while a differing one is still admitted until 256 are pending.
    if (total >= kMergeFrom && m_equal.count(key) != 0)
        return false;
    ++total;
    ++m_equal[key];
    return true;
}

void PendingNotices::release(int message, quintptr wParam, qintptr lParam)
{
    std::lock_guard lock(m_mutex);
    const auto equal = m_equal.find(Key{message, wParam, lParam});
    // A release for a key that was never admitted changes nothing.
    if (equal == m_equal.end())
        return;
    if (--equal->second == 0)
        m_equal.erase(equal);
    const auto total = m_total.find(message);
    if (total != m_total.end() && --total->second == 0)
        m_total.erase(total);
}

int PendingNotices::pending(int message) const
{
    std::lock_guard lock(m_mutex);
    const auto total = m_total.find(message);
    return total == m_total.end() ? 0 : total->second;
}
