#include "mainwindow/UnlockPassword.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSettings>

#include <memory>

namespace {

const QString kAlgorithmName = QStringLiteral("pbkdf2-sha256");
// Beyond this a tampered record would freeze the window for minutes.
constexpr int kMaxIterations = 10000000;
constexpr int kMinIterations = 1000;

std::unique_ptr<QSettings> openSettings()
{
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                QString::fromLatin1(UnlockPassword::kOrganization),
                                                QString::fromLatin1(UnlockPassword::kApplication));
    settings->beginGroup(QString::fromLatin1(UnlockPassword::kGroup));
    return settings;
}

// The key can be attacked offline by anyone who can read it, so its file is its owner's alone;
// a file that is missing is created so before the key goes into it, one from an older run is
// narrowed first. The registry needs nothing of this.
bool keepToOwner(const QString& path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return true;
#else
    constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const QFileInfo info(path);
    if (!info.exists()) {
        if (!QDir().mkpath(info.absolutePath()))
            return false;
        QFile file(path);
        // Someone may have created it meanwhile; the permissions below then apply to that one.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
            file.close();
    }
    return QFile::setPermissions(path, kOwnerOnly);
#endif
}

// QByteArray::fromHex skips characters it does not know; a stored value must be exact.
bool decodeHex(const QString& text, int byteCount, QByteArray* out)
{
    if (text.size() != 2 * byteCount)
        return false;
    for (QChar c : text) {
        const bool digit =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!digit)
            return false;
    }
    *out = QByteArray::fromHex(text.toLatin1());
    return out->size() == byteCount;
}

// Takes the same time wherever the keys differ.
bool constantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    volatile unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff = diff | static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

bool UnlockPassword::matches(const QString& candidate)
{
    Record record;
    bool present = false;
    if (!readRecord(&record, &present)) {
        if (present)
            return false;
        record = makeRecord(QString::fromLatin1(kDefaultPassword));
        // Read-only settings still leave the default usable for this run.
        writeRecord(record);
    }
    return constantTimeEqual(derive(candidate, record.salt, record.iterations), record.key);
}

bool UnlockPassword::setPassword(const QString& password)
{
    return writeRecord(makeRecord(password));
}

bool UnlockPassword::resetToDefault()
{
    const auto settings = openSettings();
    settings->remove(QString());
    settings->sync();
    return settings->status() == QSettings::NoError;
}

UnlockPassword::Record UnlockPassword::makeRecord(const QString& password)
{
    Record record;
    record.iterations = kIterations;
    record.salt.resize(kSaltLength);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(record.salt.data()),
                                          kSaltLength / int(sizeof(quint32)));
    record.key = derive(password, record.salt, record.iterations);
    return record;
}

bool UnlockPassword::writeRecord(const Record& record)
{
    const auto settings = openSettings();
    if (!keepToOwner(settings->fileName()))
        return false;
    settings->setValue(QStringLiteral("algorithm"), kAlgorithmName);
    settings->setValue(QStringLiteral("iterations"), record.iterations);
    settings->setValue(QStringLiteral("salt"), QString::fromLatin1(record.salt.toHex()));
    settings->setValue(QStringLiteral("hash"), QString::fromLatin1(record.key.toHex()));
    settings->sync();
    // The settings may have replaced the file rather than written into it.
    return settings->status() == QSettings::NoError && keepToOwner(settings->fileName());
}

bool UnlockPassword::readRecord(Record* record, bool* present)
{
    const auto settings = openSettings();
    *present = !settings->childKeys().isEmpty();
    if (!*present)
        return false;
    if (settings->value(QStringLiteral("algorithm")).toString() != kAlgorithmName)
        return false;
    bool ok = false;
    const int iterations = settings->value(QStringLiteral("iterations")).toInt(&ok);
    if (!ok || iterations < kMinIterations || iterations > kMaxIterations)
        return false;
    QByteArray salt;
    QByteArray key;
    if (!decodeHex(settings->value(QStringLiteral("salt")).toString(), kSaltLength, &salt) ||
        !decodeHex(settings->value(QStringLiteral("hash")).toString(), kKeyLength, &key))
        return false;
    record->iterations = iterations;
    record->salt = salt;
    record->key = key;
    return true;
}

QByteArray UnlockPassword::derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, kKeyLength);
}
