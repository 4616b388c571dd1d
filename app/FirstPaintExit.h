#pragma once

#include <QObject>
#include <QString>

// Start-up measurement: once the top-level window of the given object name has been painted
// for the first time, prints "painted" on standard output and ends every event loop, so the
// program exits as if its window had been closed.
class FirstPaintExit : public QObject
{
public:
    explicit FirstPaintExit(QString windowName, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_windowName;
    bool m_painted = false;
};
