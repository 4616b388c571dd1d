#pragma once

#include <QDir>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class SimHost;
class Startup;

// Starts the simulated master on loopback, brings the tool's windows up as the program does,
// connects, and saves pictures of the windows as they are filled by the master's answers.
class ScreenshotSession : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // Order number the simulated master reports.
        QString model;
        QDir outputDir;
        // Longest wait for any one answer of the master.
        int timeoutMs = 15000;
    };

    explicit ScreenshotSession(Options options);
    ~ScreenshotSession() override;

    // 0 when every picture was written; otherwise the reason has been printed.
    int run();

protected:
    // Notes the arrival of the port-function block at the main window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool startMaster();
    bool connectAndShootSplash();
    bool shootMainWindow();
    bool shootAdvancedPage();
    // Opens the device dialog for a port, waits for its channel read and saves it.
    bool shootDeviceDialog(int port, const QString& fileName);
    // The "Parameters" page of the device on a port, named by the simulated devices' IODDs.
    bool shootParametersPage(int port, const QString& fileName);
    // Opens the device dialog of a port and saves it once `ready` holds.
    bool shootDialog(int port, const QString& fileName, const std::function<bool()>& ready);
    bool save(QWidget* widget, const QString& fileName);
    // Runs the event loop until done() holds or the time-out passes.
    bool waitUntil(const std::function<bool()>& done, const QString& what);
    void fail(const QString& text);

    Options m_options;
    std::unique_ptr<SimHost> m_sim;
    std::unique_ptr<Startup> m_startup;
    bool m_blockArrived = false;
    bool m_ioLink = false;
};
