#include "deviceparameters/IoddTypeReader.h"

#include <QSet>

namespace {

using Kind = DataType::Kind;

int intAttribute(const XmlNode& node, QStringView name, int fallback, bool* ok)
{
    if (!node.hasAttribute(name))
        return fallback;
    bool converted = false;
    const int value = node.attribute(name).toInt(&converted);
    if (!converted)
        *ok = false;
    return value;
}

} // namespace

IoddTypeReader::IoddTypeReader(const XmlTree& tree, const QHash<QString, QString>& texts,
                               QList<IoddProblem>& problems, const QString& fileName)
    : m_tree(tree), m_texts(texts), m_problems(problems), m_fileName(fileName)
{}

std::shared_ptr<const DataType> IoddTypeReader::warn(int node, const QString& what)
{
    m_problems.append({m_fileName, m_tree.node(node).line, what, false});
    return nullptr;
}

QString IoddTypeReader::text(int owner) const
{
    const int name = m_tree.child(owner, u"Name");
    if (name < 0)
        return {};
    const QString id = m_tree.node(name).attribute(u"textId");
    return m_texts.value(id, id);
}

void IoddTypeReader::readCollection(int collection)
{
    for (int node : m_tree.children(collection, u"Datatype")) {
        const QString id = m_tree.node(node).attribute(u"id");
        if (id.isEmpty()) {
            warn(node, QStringLiteral("a Datatype without id is left out"));
            continue;
        }
        if (auto type = readType(node, false))
            m_named.insert(id, type);
    }
}

std::shared_ptr<const DataType> IoddTypeReader::typeOf(int owner)
{
    const int inline_ = m_tree.child(owner, u"Datatype");
    if (inline_ >= 0)
        return readType(inline_, false);
    const int ref = m_tree.child(owner, u"DatatypeRef");
    if (ref >= 0)
        return reference(ref, false);
    return warn(owner, QStringLiteral("no Datatype or DatatypeRef"));
}

std::shared_ptr<const DataType> IoddTypeReader::reference(int ref, bool simpleOnly)
{
    const QString id = m_tree.node(ref).attribute(u"datatypeId");
    const auto found = m_named.constFind(id);
    if (found == m_named.constEnd())
        return warn(ref, QStringLiteral("unknown datatype \"%1\"").arg(id));
    const Kind kind = (*found)->kind;
    if (simpleOnly && (kind == Kind::Record || kind == Kind::Array))
        return warn(
            ref, QStringLiteral("datatype \"%1\" cannot stand inside a record or array").arg(id));
    return *found;
}

std::shared_ptr<const DataType> IoddTypeReader::readType(int node, bool simpleOnly)
{
    static const QHash<QString, Kind> kinds = {
        {QStringLiteral("BooleanT"), Kind::Boolean},
        {QStringLiteral("UIntegerT"), Kind::UInteger},
        {QStringLiteral("IntegerT"), Kind::Integer},
        {QStringLiteral("Float32T"), Kind::Float32},
        {QStringLiteral("StringT"), Kind::String},
        {QStringLiteral("OctetStringT"), Kind::OctetString},
        {QStringLiteral("TimeT"), Kind::Time},
        {QStringLiteral("TimeSpanT"), Kind::TimeSpan},
        {QStringLiteral("RecordT"), Kind::Record},
        {QStringLiteral("ArrayT"), Kind::Array},
    };
    const XmlNode& n = m_tree.node(node);
    const QString xsiType = n.attribute(u"xsi:type");
    const auto kind = kinds.constFind(xsiType);
    if (kind == kinds.constEnd())
        return warn(node, QStringLiteral("unknown data type \"%1\"").arg(xsiType));
    DataType type;
    type.kind = *kind;
    if (simpleOnly && (type.kind == Kind::Record || type.kind == Kind::Array))
        return warn(node, QStringLiteral("%1 cannot stand inside a record or array").arg(xsiType));
    bool ok = true;
    switch (type.kind) {
    case Kind::UInteger:
    case Kind::Integer:
    case Kind::Float32:
        ok = readNumberType(node, type);
        break;
    case Kind::String:
    case Kind::OctetString: {
        type.fixedLength = intAttribute(n, u"fixedLength", -1, &ok);
        if (!ok || type.fixedLength < 1 || type.fixedLength > DataType::kMaxOctets)
            return warn(node, QStringLiteral("%1 needs a fixedLength from 1 to %2")
                                  .arg(xsiType)
                                  .arg(DataType::kMaxOctets));
        if (n.attribute(u"encoding") == QLatin1String("US-ASCII"))
            type.encoding = DataType::Encoding::Ascii;
        break;
    }
    case Kind::Boolean:
        readChoices(node, type);
        break;
    case Kind::Record:
        ok = readRecord(node, type);
        break;
    case Kind::Array:
        ok = readArray(node, type);
        break;
    case Kind::Time:
    case Kind::TimeSpan:
        break;
    }
    if (!ok)
        return nullptr;
    if (type.octetLength() > DataType::kMaxOctets)
        return warn(node, QStringLiteral("%1 takes more than %2 octets")
                              .arg(type.typeName())
                              .arg(DataType::kMaxOctets));
    return std::make_shared<const DataType>(std::move(type));
}

bool IoddTypeReader::readNumberType(int node, DataType& type)
{
    if (type.kind != Kind::Float32) {
        bool ok = true;
        type.bitLength = intAttribute(m_tree.node(node), u"bitLength", -1, &ok);
        if (!ok || type.bitLength < 1 || type.bitLength > DataType::kMaxBitLength) {
            warn(node, QStringLiteral("%1 needs a bitLength from 1 to 64")
                           .arg(m_tree.node(node).attribute(u"xsi:type")));
            return false;
        }
    }
    readChoices(node, type);
    for (int range : m_tree.children(node, u"ValueRange")) {
        ValueRange r;
        const XmlNode& rn = m_tree.node(range);
        if (!parseValue(type, rn.attribute(u"lowerValue"), &r.lower) ||
            !parseValue(type, rn.attribute(u"upperValue"), &r.upper)) {
            warn(range, QStringLiteral("a ValueRange whose ends do not fit %1 is left out")
                            .arg(type.typeName()));
            continue;
        }
        r.name = text(range);
        type.valueRanges.append(r);
    }
    return true;
}

void IoddTypeReader::readChoices(int node, DataType& type)
{
    for (int single : m_tree.children(node, u"SingleValue")) {
        SingleValue s;
        if (!parseValue(type, m_tree.node(single).attribute(u"value"), &s.value)) {
            warn(single, QStringLiteral("a SingleValue \"%1\" that does not fit %2 is left out")
                             .arg(m_tree.node(single).attribute(u"value"), type.typeName()));
            continue;
        }
        s.name = text(single);
        type.singleValues.append(s);
    }
}

bool IoddTypeReader::parseValue(const DataType& type, const QString& text, QVariant* value) const
{
    bool ok = false;
    switch (type.kind) {
    case Kind::Boolean:
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            *value = true;
        else if (text == QLatin1String("false") || text == QLatin1String("0"))
            *value = false;
        else
            return false;
        return true;
    case Kind::UInteger: {
        const quint64 v = text.toULongLong(&ok);
        const quint64 max = type.bitLength >= 64 ? ~quint64(0) : (quint64(1) << type.bitLength) - 1;
        *value = QVariant::fromValue<qulonglong>(v);
        return ok && v <= max;
    }
    case Kind::Integer: {
        const qint64 v = text.toLongLong(&ok);
        *value = QVariant::fromValue<qlonglong>(v);
        if (!ok || type.bitLength >= 64)
            return ok;
        const qint64 half = qint64(1) << (type.bitLength - 1);
        return v >= -half && v < half;
    }
    case Kind::Float32:
        *value = double(float(text.toDouble(&ok)));
        return ok;
    default:
        return false;
    }
}

bool IoddTypeReader::readRecord(int node, DataType& type)
{
    const XmlNode& n = m_tree.node(node);
    bool ok = true;
    type.bitLength = intAttribute(n, u"bitLength", -1, &ok);
    type.subindexAccessSupported =
        n.attribute(u"subindexAccessSupported") != QLatin1String("false");
    if (!ok || type.bitLength < 1 || type.bitLength > DataType::kMaxOctets * 8) {
        warn(
            node,
            QStringLiteral("RecordT needs a bitLength from 1 to %1").arg(DataType::kMaxOctets * 8));
        return false;
    }
    QSet<int> seen;
    for (int itemNode : m_tree.children(node, u"RecordItem")) {
        const XmlNode& in = m_tree.node(itemNode);
        bool itemOk = true;
        const int subindex = intAttribute(in, u"subindex", -1, &itemOk);
        const int offset = intAttribute(in, u"bitOffset", -1, &itemOk);
        if (!itemOk || subindex < 1 || subindex > 255 || seen.contains(subindex)) {
            warn(itemNode, QStringLiteral("RecordItem needs a unique subindex from 1 to 255"));
            return false;
        }
        const int simple = m_tree.child(itemNode, u"SimpleDatatype");
        const int ref = m_tree.child(itemNode, u"DatatypeRef");
        std::shared_ptr<const DataType> itemType = simple >= 0 ? readType(simple, true)
                                                   : ref >= 0  ? reference(ref, true)
                                                               : nullptr;
        if (!itemType) {
            warn(itemNode, QStringLiteral("RecordItem %1 has no usable type").arg(subindex));
            return false;
        }
        if (offset < 0 || qint64(offset) + itemType->packedBits() > type.bitLength) {
            warn(itemNode, QStringLiteral("RecordItem %1 at bit %2 does not fit %3 bits")
                               .arg(subindex)
                               .arg(offset)
                               .arg(type.bitLength));
            return false;
        }
        seen.insert(subindex);
        RecordItem item;
        item.subindex = quint8(subindex);
        item.bitOffset = offset;
        item.type = std::move(itemType);
        item.name = text(itemNode);
        item.accessRights = in.attribute(u"accessRightRestriction");
        type.items.append(item);
    }
    return true;
}

bool IoddTypeReader::readArray(int node, DataType& type)
{
    const XmlNode& n = m_tree.node(node);
    bool ok = true;
    type.count = intAttribute(n, u"count", -1, &ok);
    type.subindexAccessSupported =
        n.attribute(u"subindexAccessSupported") != QLatin1String("false");
    if (!ok || type.count < 1 || type.count > 255) {
        warn(node, QStringLiteral("ArrayT needs a count from 1 to 255"));
        return false;
    }
    const int simple = m_tree.child(node, u"SimpleDatatype");
    const int ref = m_tree.child(node, u"DatatypeRef");
    type.element = simple >= 0 ? readType(simple, true) : ref >= 0 ? reference(ref, true) : nullptr;
    if (!type.element) {
        warn(node, QStringLiteral("ArrayT has no usable element type"));
        return false;
    }
    return true;
}
