#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class NoticeCounter;
class TfrmIOLinkSlave;
class TfrmMain;

// An engineer at the connected tool, over and over: reads and writes the port-function block,
// reads and writes the network settings, reads the MAC address, opens the device dialog of
// port 0, reads and writes an ISDU parameter by hand, reads and writes the pin configuration,
// closes the dialog. Every step clicks a control found by its name and waits for what the
// window shows; a step that times out is tried again (as an engineer would click again) and
// counts as failed after three attempts, which ends that round.
class ScriptedEngineer : public QObject
{
public:
    ScriptedEngineer(TfrmMain* main, TfrmIOLinkSlave* device, NoticeCounter* notices);

    void start();
    void stop();

    int rounds() const { return m_rounds; }
    int retries() const { return m_retries; }
    int failures() const { return m_failures; }
    QStringList failedSteps() const { return m_failedSteps; }

private:
    struct Step
    {
        QString name;
        std::function<void()> act;
        std::function<bool()> done;
        int timeoutMs;
    };

    void buildSteps();
    void enter(int index);
    void act();
    void poll();
    void endRound(bool completed);
    void click(QObject* parent, const QString& name);

    TfrmMain* m_main;
    TfrmIOLinkSlave* m_device;
    NoticeCounter* m_notices;
    QList<Step> m_steps;
    QTimer m_poll;
    int m_step = 0;
    int m_attempt = 0;
    qint64 m_deadline = 0;
    bool m_acted = false;
    int m_mark = 0;
    int m_wanted = 0;
    QString m_written;
    int m_rounds = 0;
    int m_retries = 0;
    int m_failures = 0;
    QStringList m_failedSteps;
};
