#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Waits for the next modal window (other than `except`) from the event loop, records what a
// message box said, and hands the window to the action, which must close it.
class ModalWatcher
{
public:
    using Action = std::function<void(QWidget*)>;

    explicit ModalWatcher(Action action = closeIt, QWidget* except = nullptr)
        : m_action(std::move(action)), m_except(except)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    static void closeIt(QWidget* w)
    {
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->done(QDialog::Accepted);
        else
            w->close();
    }

    int count() const { return m_count; }
    QString text() const { return m_text; }
    QString name() const { return m_name; }
    QMessageBox::Icon icon() const { return m_icon; }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == m_except || !modal->isVisible())
            return;
        m_timer.stop();
        ++m_count;
        m_name = modal->objectName();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            m_text = box->text();
            m_icon = box->icon();
        }
        m_action(modal);
    }

    Action m_action;
    QPointer<QWidget> m_except;
    QTimer m_timer;
    int m_count = 0;
    QString m_text;
    QString m_name;
    QMessageBox::Icon m_icon = QMessageBox::NoIcon;
};
