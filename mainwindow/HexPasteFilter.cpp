/*
 * Lets only hexadecimal digits into watched line edits, and only when they all fit. watch gives
 * each edit the shared validator and installs the filter. eventFilter then catches the paste
 * shortcut, the context menu's Paste, and drag and drop, and sends each of them through
 * insertDigits. insertDigits relies on hexDigits to strip separators and refuse anything else. Any
 * other event goes on to QObject's default filter.
 */
#include "mainwindow/HexPasteFilter.h"

#include "protocol/uProtocol.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

QString clipboardText()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // With no clipboard the text is empty, and insertDigits refuses empty text.
    return clipboard != nullptr ? clipboard->text() : QString();
}

bool isPasteAction(const QAction* action)
{
    if (action->objectName() == QLatin1String("edit-paste"))
        return true;
    // Unnamed in older versions: the label, in the same translation the edit uses, tells it.
    const QString label = QCoreApplication::translate("QLineEdit", "&Paste");
    // The label may carry a shortcut after a tab, as in "&Paste\tCtrl+V", so a label that starts
    // with it and a tab also counts.
    return action->text() == label || action->text().startsWith(label + QLatin1Char('\t'));
}

// Room for dropped text: a drop from elsewhere goes in beside the selection, not over it.
bool dropFits(const QLineEdit* edit, const QMimeData* mime)
{
    if (edit->isReadOnly() || mime == nullptr || !mime->hasText())
        return false;
    const QString digits = HexPasteFilter::hexDigits(mime->text());
    // Unlike insertDigits, the room here leaves out the selection, because a drop goes beside it.
    // For example, maxLength 4 with "1A" already present leaves room for 2 digits, so "0x1B2C" (4
    // digits) is refused.
    return !digits.isEmpty() && digits.size() <= edit->maxLength() - edit->text().size();
}

} // namespace

HexPasteFilter::HexPasteFilter(QObject* parent) : QObject(parent)
{
    // One validator serves every watched edit; it has the filter as its parent, so it lives as
    // long as the filter.
    m_validator =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]*")), this);
}

void HexPasteFilter::watch(QLineEdit* edit)
{
    edit->setValidator(m_validator);
    edit->installEventFilter(this);
}

QString HexPasteFilter::hexDigits(const QString& text)
{
    // A run of blanks, ':' and '-' splits the groups; SkipEmptyParts drops empty groups from
    // leading or trailing separators.
    static const QRegularExpression kSeparators(QStringLiteral("[\\s:-]+"));
    QString digits;
    for (QString group : text.split(kSeparators, Qt::SkipEmptyParts)) {
        // Only a "0x" at the front of a group is removed, and case is kept: "0x1A:2b" gives
        // "1A2b".
        if (group.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            group.remove(0, 2);
        for (const QChar ch : group) {
            // One bad character refuses the whole text, not just its group: "1A G2" gives an empty
            // result.
            if (!IsHex(ch))
                return {};
        }
        digits += group;
    }
    return digits;
}

bool HexPasteFilter::insertDigits(QLineEdit* edit, const QString& text)
{
    if (edit->isReadOnly())
        return false;
    const QString digits = hexDigits(text);
    // The selection counts as room because insert replaces it. With maxLength 6, text "ABCDEF" and
    // "CD" selected, room is 6 - 6 + 2 = 2.
    const qsizetype room = edit->maxLength() - edit->text().size() + edit->selectedText().size();
    if (digits.isEmpty() || digits.size() > room)
        return false;
    edit->insert(digits);
    return true;
}

bool HexPasteFilter::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit == nullptr)
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::KeyPress:
        // Any other key press, typed digits included, goes on to the validator and the window's
        // key filter.
        if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
            break;
        insertDigits(edit, clipboardText());
        // The event is consumed even when insertDigits refuses, so the edit's own paste never runs
        // and a refused paste leaves the text as it was.
        return true;
    case QEvent::ContextMenu: {
        // The edit's own menu, with its Paste going through the digits.
        QMenu* menu = edit->createStandardContextMenu();
        for (QAction* action : menu->actions()) {
            if (!isPasteAction(action))
                continue;
            // Drops the edit's own paste connection, so triggering Paste runs only the digit
            // insert.
            QObject::disconnect(action, &QAction::triggered, edit, nullptr);
            connect(action, &QAction::triggered, edit,
                    [edit] { insertDigits(edit, clipboardText()); });
        }
        // A new menu is built on each request; it is deleted on close so menus do not build up.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // A drag of the edit's own text, or text that fits, is let through; anything else is
        // ignored, so no drop is offered.
        if (drag->source() == edit || dropFits(edit, drag->mimeData()))
            break;
        drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // Moving its own digits about needs no check.
        if (drop->source() == edit)
            break;
        // Moves the cursor to the drop point so that insert puts the digits there.
        edit->setCursorPosition(edit->cursorPositionAt(drop->position().toPoint()));
        const QMimeData* mime = drop->mimeData();
        if (mime != nullptr && insertDigits(edit, mime->text())) {
            // Copy rather than move, so the source keeps its text.
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
        } else {
            drop->ignore();
        }
        // Takes away the drop caret the edit showed while the text was over it.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(edit, &leave);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
