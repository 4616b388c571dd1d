#pragma once

#include "deviceparameters/DataType.h"
#include "deviceparameters/IoddNames.h"
#include "deviceparameters/IoddProblem.h"
#include "deviceparameters/TextKey.h"
#include "deviceparameters/XmlTree.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <memory>

// Reads the data types of an IODD: the named ones of its DatatypeCollection and those written
// inside a variable. Types it cannot use are reported and left out.
class IoddTypeReader
{
public:
    // texts maps text ids to texts; both view into tree.
    IoddTypeReader(const XmlTree& tree, const IoddNames& names,
                   const QHash<TextKey, QStringView>& texts, QList<IoddProblem>& problems,
                   const QString& fileName);

    // Reads every Datatype of a DatatypeCollection element.
    void readCollection(int collection);
    // The type of an element that holds a Datatype or a DatatypeRef child; nullptr after
    // reporting the problem.
    std::shared_ptr<const DataType> typeOf(int owner);
    QString text(int owner) const;

private:
    std::shared_ptr<const DataType> readType(int node, bool simpleOnly);
    std::shared_ptr<const DataType> reference(int ref, bool simpleOnly);
    bool readNumberType(int node, DataType& type);
    bool readRecord(int node, DataType& type);
    bool readArray(int node, DataType& type);
    void readChoices(int node, DataType& type);
    bool parseValue(const DataType& type, QStringView text, QVariant* value) const;
    std::shared_ptr<const DataType> warn(int node, const QString& what);

    const XmlTree& m_tree;
    const IoddNames& m_names;
    const QHash<TextKey, QStringView>& m_texts;
    QList<IoddProblem>& m_problems;
    QString m_fileName;
    QHash<TextKey, std::shared_ptr<const DataType>> m_named;
};
