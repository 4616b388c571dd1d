#pragma once

#include <QObject>

class CommissioningController;
class CommissioningLog;
class TFrmSplash;
class TfrmMain;

// Connects the main window's File menu to the configuration jobs, and every write to the
// commissioning log.
class CommissioningWiring : public QObject
{
public:
    CommissioningWiring(TfrmMain* main, TFrmSplash* connectDialog, CommissioningLog* log);

    CommissioningController* controller() const { return m_controller; }

private:
    TfrmMain* m_main;
    TFrmSplash* m_connectDialog;
    CommissioningController* m_controller;
};
