#pragma once

#include "deviceparameters/IoddProblem.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

// An element read from untrusted XML, with its attributes and trimmed text.
struct XmlNode
{
    QString name; // local name
    // Attribute names are local names, prefixed "xsi:" or "xml:" in those namespaces.
    std::vector<std::pair<QString, QString>> attributes;
    QString text;
    qint64 line = 0;
    std::vector<int> children;

    QString attribute(QStringView key) const;
    bool hasAttribute(QStringView key) const;
};

// Reads a whole XML document into a tree of elements within fixed limits. Refuses document
// type declarations and entity references outright, so nothing is expanded or fetched.
class XmlTree
{
public:
    struct Limits
    {
        qsizetype maxBytes = 16 * 1024 * 1024;
        int maxDepth = 48;
        int maxElements = 400000;
        int maxAttributes = 32;
        qsizetype maxValueLength = 64 * 1024;
    };

    // False with the first problem when the document is refused.
    bool read(const QByteArray& bytes, const QString& fileName, const Limits& limits);
    bool read(const QByteArray& bytes, const QString& fileName)
    {
        return read(bytes, fileName, Limits{});
    }

    const IoddProblem& problem() const { return m_problem; }
    const XmlNode& node(int i) const { return m_nodes[std::size_t(i)]; }
    int root() const { return m_nodes.empty() ? -1 : 0; }
    int size() const { return int(m_nodes.size()); }
    // The first child named name, or -1.
    int child(int parent, QStringView name) const;
    // Every child named name.
    std::vector<int> children(int parent, QStringView name) const;
    // Follows a path of child names ("ProfileBody/DeviceIdentity"); -1 when missing.
    int find(int from, QStringView path) const;

private:
    bool fail(qint64 line, const QString& what);

    std::vector<XmlNode> m_nodes;
    IoddProblem m_problem;
};
