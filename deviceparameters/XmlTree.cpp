#include "deviceparameters/XmlTree.h"

#include <QXmlStreamReader>

namespace {

const QString kXsiNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kXmlNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");

// Element and attribute names repeat throughout a document; sharing one QString per name
// saves an allocation for every element and attribute.
class NameCache
{
public:
    QString get(QStringView name)
    {
        std::vector<QString>& bucket =
            m_buckets[(name.size() * 31 + (name.isEmpty() ? 0 : name.back().unicode())) % 64];
        for (const QString& known : bucket) {
            if (known == name)
                return known;
        }
        bucket.push_back(name.toString());
        return bucket.back();
    }

private:
    std::vector<QString> m_buckets[64];
};

} // namespace

QString XmlNode::attribute(QStringView key) const
{
    for (const auto& [name, value] : attributes) {
        if (name == key)
            return value;
    }
    return {};
}

bool XmlNode::hasAttribute(QStringView key) const
{
    for (const auto& attribute : attributes) {
        if (attribute.first == key)
            return true;
    }
    return false;
}

bool XmlTree::fail(qint64 line, const QString& what)
{
    m_problem.line = line;
    m_problem.what = what;
    m_problem.fatal = true;
    m_nodes.clear();
    return false;
}

bool XmlTree::read(const QByteArray& bytes, const QString& fileName, const Limits& limits)
{
    m_nodes.clear();
    m_problem = IoddProblem{fileName, 0, QString(), true};
    if (bytes.size() > limits.maxBytes)
        return fail(0, QStringLiteral("the file has %1 bytes, more than the %2 accepted")
                           .arg(bytes.size())
                           .arg(limits.maxBytes));

    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(true);
    std::vector<int> open;
    NameCache names;
    m_nodes.reserve(std::size_t(bytes.size() / 64));
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        const qint64 line = reader.lineNumber();
        switch (token) {
        case QXmlStreamReader::DTD:
            return fail(line, QStringLiteral("document type declarations are not accepted"));
        case QXmlStreamReader::EntityReference:
            return fail(line, QStringLiteral("entity references are not accepted"));
        case QXmlStreamReader::StartElement: {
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
            XmlNode node;
            node.name = names.get(reader.name());
            node.line = line;
            node.attributes.reserve(std::size_t(attributes.size()));
            for (const QXmlStreamAttribute& a : attributes) {
                if (a.value().size() > limits.maxValueLength)
                    return fail(line, QStringLiteral("attribute %1 is longer than %2 characters")
                                          .arg(a.name())
                                          .arg(limits.maxValueLength));
                QString key = names.get(a.name());
                if (a.namespaceUri() == kXsiNamespace)
                    key = names.get(QStringLiteral("xsi:") + key);
                else if (a.namespaceUri() == kXmlNamespace)
                    key = names.get(QStringLiteral("xml:") + key);
                node.attributes.emplace_back(std::move(key), a.value().toString());
            }
            const int index = int(m_nodes.size());
            if (!open.empty())
                m_nodes[std::size_t(open.back())].children.push_back(index);
            else if (index != 0)
                return fail(line, QStringLiteral("more than one root element"));
            m_nodes.push_back(std::move(node));
            open.push_back(index);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty())
                open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty() && !reader.isWhitespace()) {
                QString& text = m_nodes[std::size_t(open.back())].text;
                if (text.size() + reader.text().size() > limits.maxValueLength)
                    return fail(line, QStringLiteral("text longer than %1 characters")
                                          .arg(limits.maxValueLength));
                text.append(reader.text().trimmed());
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

int XmlTree::child(int parent, QStringView name) const
{
    if (parent < 0)
        return -1;
    for (int c : node(parent).children) {
        if (node(c).name == name)
            return c;
    }
    return -1;
}

std::vector<int> XmlTree::children(int parent, QStringView name) const
{
    std::vector<int> found;
    if (parent < 0)
        return found;
    for (int c : node(parent).children) {
        if (node(c).name == name)
            found.push_back(c);
    }
    return found;
}

int XmlTree::find(int from, QStringView path) const
{
    int at = from;
    for (QStringView part : path.split(u'/')) {
        at = child(at, part);
        if (at < 0)
            return -1;
    }
    return at;
}
