#pragma once

#include <QObject>
#include <QString>

class QLineEdit;
class QRegularExpressionValidator;

// Lets text pasted or dropped into the vendor-ID and device-ID edits in only as hexadecimal
// digits. Blanks, ':' and '-' between groups and a "0x" in front of a group are left out;
// any other character refuses the whole text, and so do more digits than the edit has room
// for (a cut ID would be another device's). Typed keys are the window's key filter's
// business; a validator on each watched edit refuses every other character, whatever way it
// comes.
class HexPasteFilter : public QObject
{
    Q_OBJECT
public:
    explicit HexPasteFilter(QObject* parent = nullptr);

    void watch(QLineEdit* edit);

    // The digits of pasted text; empty when it holds none or is refused.
    static QString hexDigits(const QString& text);
    // Puts the digits of text at the edit's cursor in place of its selection. False, and the
    // edit unchanged, when it is read-only or the text is refused.
    static bool insertDigits(QLineEdit* edit, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRegularExpressionValidator* m_validator = nullptr;
};
