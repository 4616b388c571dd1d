#pragma once

#include <QObject>
#include <QString>

class QCoreApplication;
class QTabWidget;
class QWidget;

// Gives the controls of the windows their tooltips from one table (help/ToolTipTable.cpp).
// Many controls are created at run time under composed names, so the filter sets a control's
// tooltip when it is polished, shown or hovered without one, and the tab tooltips of a tab
// widget from the names of its pages. A tooltip set in code is left as it is.
class ToolTips : public QObject
{
    Q_OBJECT
public:
    // Installs the filter on the application once; later calls do nothing.
    static void install(QCoreApplication* application);

    // The text the table has for the widget (the nearest enclosing window or page named in
    // the table decides), or an empty text.
    static QString textFor(const QWidget* widget);
    // Sets the widget's tooltip and, for a tab widget, its tabs' tooltips, where empty.
    static void apply(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    static void applyToTabs(QTabWidget* tabs);
};
