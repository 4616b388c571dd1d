#pragma once

#include <QByteArray>
#include <QString>

// The password that unlocks the MAC-address write. Only a salted PBKDF2-SHA256 key of it is
// kept in the user's settings; without a stored key the default password applies, and its
// key is stored on first use.
class UnlockPassword
{
public:
    static constexpr const char* kDefaultPassword = "640359";
    static constexpr int kIterations = 100000;
    static constexpr int kSaltLength = 16;
    static constexpr int kKeyLength = 32;
    // Where the setting lives; the tool and the administrator's command agree on it.
    static constexpr const char* kOrganization = "VYRK Electronics";
    static constexpr const char* kApplication = "VYRKIOLinkTool";
    static constexpr const char* kGroup = "UnlockPassword";

    // Whole, case-sensitive text. A stored record that cannot be read matches nothing.
    static bool matches(const QString& candidate);
    // Stores a new salt and key; false when the settings could not be written.
    static bool setPassword(const QString& password);
    // Removes the stored key, so that the default password applies again.
    static bool resetToDefault();

private:
    struct Record
    {
        int iterations = 0;
        QByteArray salt;
        QByteArray key;
    };

    static Record makeRecord(const QString& password);
    static bool writeRecord(const Record& record);
    // Absent: false with *present false. Malformed: false with *present true.
    static bool readRecord(Record* record, bool* present);
    static QByteArray derive(const QString& password, const QByteArray& salt, int iterations);
};
