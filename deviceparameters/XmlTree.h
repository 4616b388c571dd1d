#pragma once

#include "deviceparameters/IoddProblem.h"
#include "deviceparameters/TextKey.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <vector>

// Reads a whole XML document into a tree of elements within fixed limits. Refuses document
// type declarations and entity references outright, so nothing is expanded or fetched. The
// bytes are read by expat; its callbacks check the limits and build the tree.
// Elements, attributes and values sit in a few flat arrays, so a large file costs a handful of
// allocations; text is checked against the limits but not kept. Each element and attribute
// name is kept once and known by a number, which readers look up once per document.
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
    int root() const { return m_nodes.empty() ? -1 : 0; }
    int size() const { return int(m_nodes.size()); }

    // The number of an element or attribute name, or -1 when the document has no such name.
    // Attribute names are local names, prefixed "xsi:" or "xml:" in those namespaces.
    int nameId(QStringView name) const;
    // The local name of an element, and its number.
    QStringView name(int node) const { return m_names[std::size_t(at(node).name)]; }
    int nameIdOf(int node) const { return at(node).name; }
    qint64 line(int node) const { return at(node).line; }
    // The value of the first attribute named key, empty when there is none. The views live as
    // long as the tree.
    QStringView attribute(int node, int key) const;
    bool hasAttribute(int node, int key) const { return findAttribute(node, key) != nullptr; }

    int firstChild(int node) const { return node < 0 ? -1 : at(node).firstChild; }
    int nextSibling(int node) const { return at(node).nextSibling; }
    // The first child named name, or -1.
    int child(int parent, int name) const;
    int childCount(int parent) const;
    // The next sibling with the same name as node, or -1.
    int nextNamesake(int node) const;

private:
    struct Reader;
    friend struct Reader;

    // An element's attributes run up to the next element's first one. Lines, offsets and
    // lengths fit an int: the document's size is bounded by one, and values never grow longer
    // than the document.
    struct Node
    {
        int name = 0;
        int firstChild = -1;
        int nextSibling = -1;
        int firstAttribute = 0;
        int line = 0;
    };
    struct Attribute
    {
        int key = 0;
        int offset = 0;
        int length = 0;
    };

    const Node& at(int node) const { return m_nodes[std::size_t(node)]; }
    int intern(QStringView name);
    const Attribute* findAttribute(int node, int key) const;
    bool fail(qint64 line, const QString& what);

    std::vector<Node> m_nodes;
    std::vector<Attribute> m_attributes;
    // Every attribute value, end to end.
    std::vector<char16_t> m_values;
    // Each element and attribute name once; the keys view into m_names.
    std::vector<QString> m_names;
    QHash<TextKey, int> m_nameIds;
    // The name last seen in each of a few slots, which saves most hash lookups while reading.
    std::array<int, 256> m_recentNames;
    IoddProblem m_problem;
};
