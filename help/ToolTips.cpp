/*
 * Turns the tooltip table into tooltips on live widgets. table() compiles the rows once into
 * anchored expressions grouped by scope. textFor() finds a widget's text by walking its named
 * ancestors, and apply() sets it on a widget or tab that has none. An application-wide event
 * filter calls apply() on polish, show and tooltip events, so widgets created or named later still
 * get their text.
 */
#include "help/ToolTips.h"

#include "help/ToolTipTable.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QTabWidget>
#include <QWidget>

namespace {

struct CompiledRow
{
    QRegularExpression name;
    QString text;
};

struct Table
{
    QHash<QString, QList<CompiledRow>> byScope;
    // Scopes ending in '*', by their prefix.
    QList<std::pair<QString, QList<CompiledRow>>> byPrefix;
};

const Table& table()
{
    // Built on the first call and shared afterwards. anchoredPattern makes "cbbCycleTime3" match
    // but not "xcbbCycleTime3".
    static const Table compiled = [] {
        Table t;
        const ToolTipRows rows = toolTipRows();
        for (int i = 0; i < rows.count; ++i) {
            const ToolTipRow& row = rows.rows[i];
            CompiledRow c{QRegularExpression(
                              QRegularExpression::anchoredPattern(QString::fromLatin1(row.name))),
                          QString::fromUtf8(row.text)};
            // Only debug builds check that each pattern compiles.
            Q_ASSERT(c.name.isValid());
            QString scope = QString::fromLatin1(row.scope);
            if (scope.endsWith(QLatin1Char('*'))) {
                scope.chop(1);
                // Rows sharing a prefix join one entry, in table order.
                auto it = std::find_if(t.byPrefix.begin(), t.byPrefix.end(),
                                       [&](const auto& entry) { return entry.first == scope; });
                if (it == t.byPrefix.end())
                    t.byPrefix.append({scope, {c}});
                else
                    it->second.append(c);
            } else {
                t.byScope[scope].append(c);
            }
        }
        return t;
    }();
    return compiled;
}

QString lookUp(const QList<CompiledRow>& rows, const QString& name)
{
    for (const CompiledRow& row : rows) {
        const QRegularExpressionMatch match = row.name.match(name);
        if (!match.hasMatch())
            continue;
        QString text = row.text;
        for (int i = 1; i <= match.lastCapturedIndex(); ++i) {
            // A capture fills its placeholder only when the text holds it. QString::arg replaces
            // the lowest remaining %n, so with "cbbFunctions34" the 3 goes into %1, then the 4
            // into %2.
            if (text.contains(QLatin1Char('%') + QString::number(i)))
                text = text.arg(match.captured(i));
        }
        return text;
    }
    return {};
}

// Rich text, so that long tooltips wrap.
QString wrapped(const QString& text)
{
    return QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace

void ToolTips::install(QCoreApplication* application)
{
    // The filter is a child of the application, which owns it, so a second call finds it and
    // returns.
    if (application->findChild<ToolTips*>(QString(), Qt::FindDirectChildrenOnly) != nullptr)
        return;
    application->installEventFilter(new ToolTips(application));
}

QString ToolTips::textFor(const QWidget* widget)
{
    const QString name = widget->objectName();
    if (name.isEmpty())
        return {};
    const Table& t = table();
    // Starts at the parent, nearest first. An ancestor with no name, no scope or no matching row
    // is passed over on the way to the window.
    for (const QObject* scope = widget->parent(); scope != nullptr; scope = scope->parent()) {
        const QString scopeName = scope->objectName();
        if (scopeName.isEmpty())
            continue;
        // For one ancestor, its exact scope is tried before the prefix scopes.
        const auto exact = t.byScope.constFind(scopeName);
        if (exact != t.byScope.cend()) {
            const QString text = lookUp(*exact, name);
            if (!text.isEmpty())
                return text;
        }
        for (const auto& [prefix, rows] : t.byPrefix) {
            if (!scopeName.startsWith(prefix))
                continue;
            const QString text = lookUp(rows, name);
            if (!text.isEmpty())
                return text;
        }
    }
    return {};
}

void ToolTips::apply(QWidget* widget)
{
    // Only empty tooltips are filled, so a tooltip set in code stays, and later events on the same
    // widget change nothing.
    if (widget->toolTip().isEmpty()) {
        const QString text = textFor(widget);
        if (!text.isEmpty())
            widget->setToolTip(wrapped(text));
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(widget))
        applyToTabs(tabs);
}

void ToolTips::applyToTabs(QTabWidget* tabs)
{
    for (int i = 0; i < tabs->count(); ++i) {
        // Tabs take their text from their page widgets' names, such as tsCycleTime under frmMain.
        if (!tabs->tabToolTip(i).isEmpty())
            continue;
        const QString text = textFor(tabs->widget(i));
        if (!text.isEmpty())
            tabs->setTabToolTip(i, wrapped(text));
    }
}

bool ToolTips::eventFilter(QObject* watched, QEvent* event)
{
    // A widget may be polished while it is built, before its window gives it its place in the
    // table; showing it and hovering it look again.
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::Show:
    case QEvent::ToolTip:
        if (watched->isWidgetType())
            apply(static_cast<QWidget*>(watched));
        break;
    default:
        break;
    }
    // Never consumes the event; the widget still handles it, including showing the tooltip just
    // set.
    return false;
}
