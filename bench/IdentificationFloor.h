#pragma once

#include <QMainWindow>

#include <memory>

// The floor of the identification figure: the main window as it looks once a QMPL10 has been
// identified, made by the least code that produces the same picture. Its shell (menu bar,
// status bar, tabs, the identity panel and the logo) is made first, as the tool makes its
// hidden main window before Connect; fillPages() then does the model's part: the port pages,
// the master picture, the lists and the identity texts.
class IdentificationFloor
{
public:
    IdentificationFloor();
    ~IdentificationFloor();
    IdentificationFloor(const IdentificationFloor&) = delete;
    IdentificationFloor& operator=(const IdentificationFloor&) = delete;

    void fillPages();
    QMainWindow* window() const { return m_window.get(); }

private:
    std::unique_ptr<QMainWindow> m_window;
    QWidget* m_pages[5] = {};
    class QTabWidget* m_tabs = nullptr;
    class QLabel* m_picture = nullptr;
    class QLineEdit* m_identity[3] = {};
};
