#pragma once

// A main window linked to the simulated master on loopback, over UDP or over TCP.

#include "catalogue/Catalogue.h"
#include "link/MasterConnect.h"
#include "link/RetryTimer.h"
#include "link/uProtocoProcessing.h"
#include "mainwindow/TfrmMain.h"
#include "sim/SimHost.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QMessageBox>
#include <QTcpServer>
#include <QTimer>
#include <QUdpSocket>

#include <functional>
#include <memory>

inline const QHostAddress kSimAddress{QStringLiteral("127.0.0.2")};

// Counts the link messages a window receives; sees each one just before its handler runs.
class MessageCounter : public QObject
{
public:
    explicit MessageCounter(QObject* target) { target->installEventFilter(this); }
    int count(int message) const { return m_counts.value(message); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (LinkEvent::isLinkMessage(event))
            ++m_counts[int(event->type())];
        return false;
    }

private:
    QHash<int, int> m_counts;
};

// Closes every modal window that opens, after noting it and running onOpen on it.
class ModalCloser : public QObject
{
public:
    struct Seen
    {
        QString className;
        QString title;
        QString text;
    };

    ModalCloser()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

    std::function<void(QWidget*)> onOpen;
    QList<Seen> seen;

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // onOpen may wait in an event loop of its own, in which this timer fires again.
        if (modal == nullptr || m_inOpen)
            return;
        m_inOpen = true;
        Seen s{QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle(), {}};
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            s.text = box->text();
        seen.append(s);
        if (onOpen)
            onOpen(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Accepted);
        else
            modal->close();
        m_inOpen = false;
    }

    QTimer m_timer;
    bool m_inOpen = false;
};

enum class Transport
{
    Udp,
    Tcp
};

// Sim, window and connection. The catalogue exists before the window, as the connect dialog
// creates it; closing the window frees it.
class LinkRig
{
public:
    bool start(const QString& orderNo, Transport transport, const SimFaults& faults = {},
               int retryIntervalMs = 3000)
    {
        InitMasterStationInfo();
        msCurrInfoIndex = 0;

        SimConfig config;
        config.bindAddress = kSimAddress;
        config.udpPort = 0;
        config.tcpPort = 0;
        config.serveUdp = transport == Transport::Udp;
        config.serveTcp = transport == Transport::Tcp;
        config.orderNo = orderNo;
        config.faults = faults;
        sim = std::make_unique<SimHost>(config);
        QString error;
        if (!sim->start(&error)) {
            qWarning() << "sim:" << error;
            return false;
        }

        // The transport not served still needs a destination: a socket that never answers
        // for UDP, a closed port for TCP.
        LinkPorts ports;
        ports.udpListenPort = 0;
        ports.tcpConnectTimeoutMs = 1000;
        if (transport == Transport::Udp) {
            ports.udpRemotePort = sim->udpPort();
            QTcpServer probe;
            if (!probe.listen(kSimAddress, 0))
                return false;
            ports.tcpRemotePort = probe.serverPort();
        } else {
            if (!udpSink.bind(kSimAddress, 0))
                return false;
            ports.udpRemotePort = udpSink.localPort();
            ports.tcpRemotePort = sim->tcpPort();
        }

        window = std::make_unique<TfrmMain>(ports);
        window->Timer1->setInterval(retryIntervalMs);
        counter = std::make_unique<MessageCounter>(window.get());
        curMasterHandle.set(window.get());
        if (!OpenMasterLink(kSimAddress, kSimAddress.toString(), QStringLiteral("127.0.0.1"),
                            &frames, &error)) {
            qWarning() << "link:" << error;
            return false;
        }
        return true;
    }

    // Requests the sim received with this function and address (item or port).
    int requests(quint8 function, int address = -1) const
    {
        int n = 0;
        for (const SimLogEntry& e : sim->requestLog()) {
            if (e.frame.size() >= 8 && quint8(e.frame.at(5)) == function &&
                (address < 0 || quint8(e.frame.at(4)) == address))
                ++n;
        }
        return n;
    }

    QByteArray lastRequest() const
    {
        const QList<SimLogEntry> log = sim->requestLog();
        return log.isEmpty() ? QByteArray() : log.last().frame;
    }

    int messages(int message) const { return counter->count(message); }

    std::unique_ptr<SimHost> sim;
    std::unique_ptr<TfrmMain> window;
    std::unique_ptr<MessageCounter> counter;
    QUdpSocket udpSink;
    RegistrationFrames frames;
};
