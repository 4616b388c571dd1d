/*
 * Captures the messages of the vyrk.link.drops logging category for a test. While an instance
 * lives, that category's info level is switched on and a process-wide message handler puts the
 * category's messages into the instance's line list. Every other message goes on to the handler
 * that was installed before. The handler is a plain function, so the live instance and the earlier
 * handler are kept in statics behind one mutex.
 */
#pragma once

#include <QLoggingCategory>
#include <QStringList>

#include <mutex>

// Turns the link's drop log on and collects its lines, from any thread, while it exists.
class DropLog
{
public:
    DropLog()
    {
        {
            std::lock_guard lock(mutex());
            // Registered before the handler is installed, so a drop message logged right after
            // installation already finds a log to land in.
            current() = this;
        }
        QLoggingCategory::setFilterRules(QStringLiteral("vyrk.link.drops.info=true"));
        m_previous = qInstallMessageHandler(&DropLog::handle);
        previous() = m_previous;
    }
    ~DropLog()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        std::lock_guard lock(mutex());
        current() = nullptr;
    }
    DropLog(const DropLog&) = delete;
    DropLog& operator=(const DropLog&) = delete;

    QStringList lines() const
    {
        std::lock_guard lock(mutex());
        return m_lines;
    }
    // Lines that contain all the given parts.
    int count(const QStringList& parts) const
    {
        // An empty parts list counts every line, since all stays true.
        int n = 0;
        for (const QString& line : lines()) {
            bool all = true;
            for (const QString& part : parts)
                all = all && line.contains(part);
            n += all ? 1 : 0;
        }
        return n;
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static DropLog*& current()
    {
        static DropLog* log = nullptr;
        return log;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (context.category != nullptr && qstrcmp(context.category, "vyrk.link.drops") == 0) {
            std::lock_guard lock(mutex());
            if (current() != nullptr)
                current()->m_lines.append(text);
            // Drop messages are consumed even when no instance is live; they never reach the
            // earlier handler.
            return;
        }
        if (previous() != nullptr)
            previous()(type, context, text);
    }

    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};
