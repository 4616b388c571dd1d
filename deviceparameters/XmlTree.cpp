#include "deviceparameters/XmlTree.h"

#include <QBuffer>
#include <QVarLengthArray>
#include <QXmlStreamReader>

#include <algorithm>
#include <limits>

namespace {

const QString kXsiNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kXmlNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");

// An element still open while reading: where its next child is linked and how much text it
// holds so far.
struct OpenElement
{
    int node = 0;
    int lastChild = -1;
    qsizetype text = 0;
};

} // namespace

int XmlTree::intern(QStringView name)
{
    const std::size_t slot =
        name.isEmpty()
            ? 0
            : std::size_t(name.size() * 7 + name.front().unicode() + name.back().unicode() * 3);
    int& recent = m_recentNames[slot % m_recentNames.size()];
    if (recent >= 0 && m_names[std::size_t(recent)] == name)
        return recent;
    const auto known = m_nameIds.constFind(TextKey{name});
    if (known != m_nameIds.constEnd()) {
        recent = *known;
        return recent;
    }
    const int id = int(m_names.size());
    m_names.push_back(name.toString());
    // A string keeps its characters where they are when the vector moves it.
    m_nameIds.insert(TextKey{m_names.back()}, id);
    recent = id;
    return id;
}

int XmlTree::nameId(QStringView name) const
{
    return m_nameIds.value(TextKey{name}, -1);
}

const XmlTree::Attribute* XmlTree::findAttribute(int node, int key) const
{
    if (node < 0 || key < 0)
        return nullptr;
    const int end = node + 1 < size() ? at(node + 1).firstAttribute : int(m_attributes.size());
    for (int i = at(node).firstAttribute; i < end; ++i) {
        if (m_attributes[std::size_t(i)].key == key)
            return &m_attributes[std::size_t(i)];
    }
    return nullptr;
}

QStringView XmlTree::attribute(int node, int key) const
{
    const Attribute* a = findAttribute(node, key);
    if (a == nullptr)
        return {};
    return QStringView(m_values.data() + a->offset, a->length);
}

bool XmlTree::fail(qint64 line, const QString& what)
{
    m_problem.line = line;
    m_problem.what = what;
    m_problem.fatal = true;
    m_nodes.clear();
    m_attributes.clear();
    return false;
}

bool XmlTree::read(const QByteArray& bytes, const QString& fileName, const Limits& limits)
{
    m_nodes.clear();
    m_attributes.clear();
    m_values.clear();
    m_names.clear();
    m_nameIds.clear();
    m_recentNames.fill(-1);
    m_problem = IoddProblem{fileName, 0, QString(), true};
    // Offsets into the values are ints.
    const qsizetype maxBytes =
        std::min<qsizetype>(limits.maxBytes, std::numeric_limits<int>::max());
    if (bytes.size() > maxBytes)
        return fail(0, QStringLiteral("the file has %1 bytes, more than the %2 accepted")
                           .arg(bytes.size())
                           .arg(maxBytes));

    // Fed from a device, the reader decodes a few kilobytes at a time; given the whole array it
    // would first decode the file into one string twice its size.
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&device);
    reader.setNamespaceProcessing(true);
    std::vector<OpenElement> open;
    // Room for what a description file usually holds, so that the arrays seldom grow.
    m_nodes.reserve(std::size_t(bytes.size() / 40));
    m_attributes.reserve(std::size_t(bytes.size() / 20));
    m_values.reserve(std::size_t(bytes.size() / 2));
    QVarLengthArray<char16_t, 64> prefixed;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        switch (token) {
        case QXmlStreamReader::DTD:
            return fail(reader.lineNumber(),
                        QStringLiteral("document type declarations are not accepted"));
        case QXmlStreamReader::EntityReference:
            return fail(reader.lineNumber(), QStringLiteral("entity references are not accepted"));
        case QXmlStreamReader::StartElement: {
            const qint64 line = reader.lineNumber();
            if (int(open.size()) >= limits.maxDepth)
                return fail(
                    line,
                    QStringLiteral("elements nested deeper than %1 levels").arg(limits.maxDepth));
            if (int(m_nodes.size()) >= limits.maxElements)
                return fail(line, QStringLiteral("more than %1 elements").arg(limits.maxElements));
            const QXmlStreamAttributes attributes = reader.attributes();
            if (attributes.size() > limits.maxAttributes)
                return fail(line, QStringLiteral("element %1 has more than %2 attributes")
                                      .arg(reader.name())
                                      .arg(limits.maxAttributes));
            Node node;
            node.name = intern(reader.name());
            node.line = int(line);
            node.firstAttribute = int(m_attributes.size());
            for (const QXmlStreamAttribute& a : attributes) {
                const QStringView value = a.value();
                if (value.size() > limits.maxValueLength)
                    return fail(line, QStringLiteral("attribute %1 is longer than %2 characters")
                                          .arg(a.name())
                                          .arg(limits.maxValueLength));
                Attribute stored;
                const QStringView ns = a.namespaceUri();
                if (ns.isEmpty()) {
                    stored.key = intern(a.name());
                } else if (ns == kXsiNamespace || ns == kXmlNamespace) {
                    prefixed.clear();
                    prefixed.append(ns == kXsiNamespace ? u"xsi:" : u"xml:", 4);
                    prefixed.append(a.name().utf16(), a.name().size());
                    stored.key = intern(QStringView(prefixed.data(), prefixed.size()));
                } else {
                    stored.key = intern(a.name());
                }
                stored.offset = int(m_values.size());
                stored.length = int(value.size());
                m_values.insert(m_values.end(), value.utf16(), value.utf16() + value.size());
                m_attributes.push_back(stored);
            }
            const int index = int(m_nodes.size());
            if (!open.empty()) {
                OpenElement& parent = open.back();
                if (parent.lastChild < 0)
                    m_nodes[std::size_t(parent.node)].firstChild = index;
                else
                    m_nodes[std::size_t(parent.lastChild)].nextSibling = index;
                parent.lastChild = index;
            } else if (index != 0) {
                return fail(line, QStringLiteral("more than one root element"));
            }
            m_nodes.push_back(node);
            open.push_back({index, -1, 0});
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty())
                open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty() && !reader.isWhitespace()) {
                qsizetype& text = open.back().text;
                if (text + reader.text().size() > limits.maxValueLength)
                    return fail(reader.lineNumber(),
                                QStringLiteral("text longer than %1 characters")
                                    .arg(limits.maxValueLength));
                text += reader.text().trimmed().size();
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return fail(reader.lineNumber(), reader.errorString());
    if (m_nodes.empty())
        return fail(0, QStringLiteral("the file holds no XML element"));
    return true;
}

int XmlTree::child(int parent, int name) const
{
    if (parent < 0 || name < 0)
        return -1;
    for (int c = at(parent).firstChild; c >= 0; c = at(c).nextSibling) {
        if (at(c).name == name)
            return c;
    }
    return -1;
}

int XmlTree::childCount(int parent) const
{
    int count = 0;
    for (int c = firstChild(parent); c >= 0; c = at(c).nextSibling)
        ++count;
    return count;
}

int XmlTree::nextNamesake(int node) const
{
    const int name = at(node).name;
    for (int c = at(node).nextSibling; c >= 0; c = at(c).nextSibling) {
        if (at(c).name == name)
            return c;
    }
    return -1;
}
