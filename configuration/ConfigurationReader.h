#pragma once

#include "configuration/ConfigurationProblem.h"
#include "configuration/JsonChecker.h"
#include "configuration/MasterConfiguration.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

struct ConfigurationReadResult
{
    // Meaningful only when problems is empty.
    MasterConfiguration configuration;
    QList<ConfigurationProblem> problems;

    bool ok() const { return problems.isEmpty(); }
};

// Reads a configuration file without trusting it: the size is bounded before parsing, every
// value is range-checked, unknown items are refused, and a problem names the file, the JSON
// path and what is wrong. A file with any problem yields no configuration.
class ConfigurationReader
{
public:
    static constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;
    static constexpr int kMaxTextLength = 64;
    static constexpr int kMaxNameLength = 128;
    static constexpr int kMaxParameters = 1024;
    // Time base 3 of the IO-Link cycle-time byte is reserved.
    static constexpr int kMaxCycleTime = 0xBF;
    // Data bytes of one ISDU write.
    static constexpr int kMaxValueBytes = 232;

    static ConfigurationReadResult readFile(const QString& path);
    // fileName only names the source in problems.
    static ConfigurationReadResult fromJson(const QByteArray& json, const QString& fileName);

private:
    explicit ConfigurationReader(const QString& fileName);

    void readDocument(const QJsonObject& root);
    bool readSchemaVersion(const QJsonObject& root);
    void readMaster(const QJsonObject& root);
    void readNetwork(const QJsonObject& root);
    void readPortBlock(const QJsonObject& root);
    void readPorts(const QJsonObject& root);
    void readPortSettings(const QJsonObject& port, const QString& at,
                          MasterConfiguration::PortSettings* settings);
    void readValidation(const QJsonObject& port, const QString& at,
                        MasterConfiguration::Validation* validation);
    void readDevice(const QJsonObject& port, const QString& at,
                    MasterConfiguration::Device* device);
    void readPinConfiguration(const QJsonObject& device, const QString& at,
                              MasterConfiguration::PinConfiguration* pins);
    void readParameters(const QJsonObject& device, const QString& at,
                        QList<MasterConfiguration::DeviceParameter>* parameters);
    void checkBlockBytes();

    bool hexNumber(const QJsonObject& object, const QString& at, const QString& key, int digits,
                   quint32* out);

    JsonChecker m_check;
    MasterConfiguration m_config;
};
