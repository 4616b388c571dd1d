#pragma once

#include "deviceparameters/IoddDocument.h"
#include "deviceparameters/IoddNames.h"
#include "deviceparameters/TextKey.h"
#include "deviceparameters/XmlTree.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <vector>

class IoddTypeReader;

// Reads an IODD (IO Device Description) from untrusted bytes: identity, variables with their
// types, and the menus that group them. Texts come from the requested language where the
// file has it, else from its primary language.
class IoddParser
{
public:
    static IoddParseResult parse(const QByteArray& xml, const QString& fileName,
                                 const QString& language = QString());
    // "en" for the user's locale "en_GB".
    static QString userLanguage();
    // "°C" for an IODD unit code; "unit code N" for one this tool does not know.
    static QString unitText(int unitCode);

private:
    IoddParser(const XmlTree& tree, const QString& fileName);
    void readTexts(int collection, const QString& language);
    bool readIdentity(int profileBody);
    void readVariables(int collection, IoddTypeReader& types);
    void readMenus(int userInterface);
    void walkMenu(QStringView menuId, const QString& path, int depth);
    void fatal(int node, const QString& what);
    void warn(int node, const QString& what);
    QString textOf(int owner) const;

    const XmlTree& m_tree;
    const IoddNames m_names;
    QString m_fileName;
    IoddParseResult m_result;
    // Views into the tree, which outlives the parser.
    QHash<TextKey, QStringView> m_texts;
    QHash<TextKey, int> m_menus;
    QHash<TextKey, int> m_variableById;
    QList<ParameterVariable> m_variables;
    // The id each of m_variables was read with; a variable moves to m_ordered once placed.
    std::vector<QStringView> m_variableIds;
    std::vector<bool> m_placed;
    QList<ParameterVariable> m_ordered;
    QSet<TextKey> m_walked;
};
