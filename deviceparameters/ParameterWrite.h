#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// How one write of the parameter model ended, for a record of what was written.
struct ParameterWrite
{
    enum class Outcome
    {
        NotAcknowledged,
        Written,        // acknowledged; the variable cannot be read back
        Verified,       // acknowledged and read back as written
        Differs,        // acknowledged, but read back otherwise
        ReadBackFailed, // acknowledged; the read-back got no value or no answer
    };

    quint16 index = 0;
    quint8 subindex = 0;
    QString name;
    // Text forms: the value shown before the write (empty when not read), the value written,
    // and what the read-back showed.
    QString oldText;
    QString newText;
    QString readBackText;
    Outcome outcome = Outcome::NotAcknowledged;
};

Q_DECLARE_METATYPE(ParameterWrite)
