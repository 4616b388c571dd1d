/*
 * Turns the Datatype elements of an XmlTree, addressed by node index and IoddNames ids, into
 * shared, immutable DataType objects. readCollection fills m_named, and reference only looks
 * there. Named types must therefore be read before anything refers to them, and inside a
 * collection a DatatypeRef only finds types that come earlier. readType dispatches on xsi:type to
 * helpers that read lengths, SingleValues, ValueRanges, record items or array elements. simpleOnly
 * keeps records and arrays from nesting. Each problem is appended to the shared list as a
 * non-fatal warning, and a type that fails comes back as nullptr so that it is left out.
 */
#include "deviceparameters/IoddTypeReader.h"

#include "deviceparameters/DecimalText.h"

#include <bitset>

namespace {

using Kind = DataType::Kind;

// A missing attribute gives the fallback and leaves *ok alone. An unparsable one clears *ok but
// never sets it, so several calls can share one flag, as readRecord does for subindex and
// bitOffset.
int intAttribute(const XmlTree& tree, int node, int name, int fallback, bool* ok)
{
    if (!tree.hasAttribute(node, name))
        return fallback;
    bool converted = false;
    const int value = DecimalText::toInt(tree.attribute(node, name), &converted);
    if (!converted)
        *ok = false;
    return value;
}

// A name that matches none of the ten entries leaves *kind unchanged and returns false.
bool kindOf(QStringView xsiType, Kind* kind)
{
    static const struct
    {
        QStringView name;
        Kind kind;
    } kinds[] = {
        {u"BooleanT", Kind::Boolean}, {u"UIntegerT", Kind::UInteger},
        {u"IntegerT", Kind::Integer}, {u"Float32T", Kind::Float32},
        {u"StringT", Kind::String},   {u"OctetStringT", Kind::OctetString},
        {u"TimeT", Kind::Time},       {u"TimeSpanT", Kind::TimeSpan},
        {u"RecordT", Kind::Record},   {u"ArrayT", Kind::Array},
    };
    for (const auto& k : kinds) {
        if (k.name == xsiType) {
            *kind = k.kind;
            return true;
        }
    }
    return false;
}

} // namespace

IoddTypeReader::IoddTypeReader(const XmlTree& tree, const IoddNames& names,
                               const QHash<TextKey, QStringView>& texts,
                               QList<IoddProblem>& problems, const QString& fileName)
    : m_tree(tree), m_names(names), m_texts(texts), m_problems(problems), m_fileName(fileName)
{}

// Always a non-fatal problem at the node's line. It returns nullptr so a caller can write "return
// warn(...)".
std::shared_ptr<const DataType> IoddTypeReader::warn(int node, const QString& what)
{
    m_problems.append({m_fileName, m_tree.line(node), what, false});
    return nullptr;
}

// Looks up the textId of the element's Name child. An id with no text falls back to the id itself,
// and an element without a Name child gives an empty text.
QString IoddTypeReader::text(int owner) const
{
    const int name = m_tree.child(owner, m_names.name);
    if (name < 0)
        return {};
    const QStringView id = m_tree.attribute(name, m_names.textId);
    return m_texts.value(TextKey{id}, id).toString();
}

// Datatype siblings are visited in document order. A later Datatype with the same id replaces the
// earlier one in m_named through QHash::insert.
void IoddTypeReader::readCollection(int collection)
{
    for (int node = m_tree.child(collection, m_names.datatype); node >= 0;
         node = m_tree.nextNamesake(node)) {
        const QStringView id = m_tree.attribute(node, m_names.id);
        if (id.isEmpty()) {
            warn(node, QStringLiteral("a Datatype without id is left out"));
            continue;
        }
        if (auto type = readType(node, false))
            m_named.insert(TextKey{id}, type);
    }
}

std::shared_ptr<const DataType> IoddTypeReader::typeOf(int owner)
{
    // When an owner has both an inline Datatype and a DatatypeRef, the inline one is used.
    const int inline_ = m_tree.child(owner, m_names.datatype);
    if (inline_ >= 0)
        return readType(inline_, false);
    const int ref = m_tree.child(owner, m_names.datatypeRef);
    if (ref >= 0)
        return reference(ref, false);
    return warn(owner, QStringLiteral("no Datatype or DatatypeRef"));
}

// The same shared object as in m_named is returned, so every variable that refers to a type shares
// one instance.
std::shared_ptr<const DataType> IoddTypeReader::reference(int ref, bool simpleOnly)
{
    const QStringView id = m_tree.attribute(ref, m_names.datatypeId);
    const auto found = m_named.constFind(TextKey{id});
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
    const QStringView xsiType = m_tree.attribute(node, m_names.xsiType);
    DataType type;
    // The kind is decided first, because the simpleOnly check and the switch both depend on it.
    if (!kindOf(xsiType, &type.kind))
        return warn(node, QStringLiteral("unknown data type \"%1\"").arg(xsiType));
    if (simpleOnly && (type.kind == Kind::Record || type.kind == Kind::Array))
        return warn(node, QStringLiteral("%1 cannot stand inside a record or array").arg(xsiType));
    bool ok = true;
    switch (type.kind) {
    case Kind::UInteger:
    case Kind::Integer:
    case Kind::Float32:
        // A false ok means the helper has already warned, so only nullptr is returned below.
        ok = readNumberType(node, type);
        break;
    case Kind::String:
    case Kind::OctetString: {
        // A missing fixedLength gives -1 and so fails the range check.
        type.fixedLength = intAttribute(m_tree, node, m_names.fixedLength, -1, &ok);
        if (!ok || type.fixedLength < 1 || type.fixedLength > DataType::kMaxOctets)
            return warn(node, QStringLiteral("%1 needs a fixedLength from 1 to %2")
                                  .arg(xsiType)
                                  .arg(DataType::kMaxOctets));
        // Only the exact text "US-ASCII" changes the encoding; any other value keeps the DataType
        // default.
        if (m_tree.attribute(node, m_names.encoding) == QLatin1String("US-ASCII"))
            type.encoding = DataType::Encoding::Ascii;
        break;
    }
    // Booleans have no length attribute; only their SingleValues are read.
    case Kind::Boolean:
        readChoices(node, type);
        break;
    case Kind::Record:
        ok = readRecord(node, type);
        break;
    case Kind::Array:
        ok = readArray(node, type);
        break;
    // Time and TimeSpan read no attributes.
    case Kind::Time:
    case Kind::TimeSpan:
        break;
    }
    if (!ok)
        return nullptr;
    // This is checked after the helpers, because a record's or array's size is known only once its
    // parts are read.
    if (type.octetLength() > DataType::kMaxOctets)
        return warn(node, QStringLiteral("%1 takes more than %2 octets")
                              .arg(type.typeName())
                              .arg(DataType::kMaxOctets));
    return std::make_shared<const DataType>(std::move(type));
}

// Float32 has no bitLength attribute. A bad bitLength fails the whole type, while a bad ValueRange
// only drops that range.
bool IoddTypeReader::readNumberType(int node, DataType& type)
{
    if (type.kind != Kind::Float32) {
        bool ok = true;
        type.bitLength = intAttribute(m_tree, node, m_names.bitLength, -1, &ok);
        if (!ok || type.bitLength < 1 || type.bitLength > DataType::kMaxBitLength) {
            warn(node, QStringLiteral("%1 needs a bitLength from 1 to 64")
                           .arg(m_tree.attribute(node, m_names.xsiType)));
            return false;
        }
    }
    // Choices are read after bitLength, because parseValue checks each value against it.
    readChoices(node, type);
    for (int range = m_tree.child(node, m_names.valueRange); range >= 0;
         range = m_tree.nextNamesake(range)) {
        ValueRange r;
        if (!parseValue(type, m_tree.attribute(range, m_names.lowerValue), &r.lower) ||
            !parseValue(type, m_tree.attribute(range, m_names.upperValue), &r.upper)) {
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
    for (int single = m_tree.child(node, m_names.singleValue); single >= 0;
         single = m_tree.nextNamesake(single)) {
        SingleValue s;
        const QStringView value = m_tree.attribute(single, m_names.value);
        if (!parseValue(type, value, &s.value)) {
            warn(single, QStringLiteral("a SingleValue \"%1\" that does not fit %2 is left out")
                             .arg(value, type.typeName()));
            continue;
        }
        s.name = text(single);
        type.singleValues.append(s);
    }
}

// For numbers *value is written even when false is returned. UInteger with bitLength 8 gives max
// 255, so "256" parses but is refused. Integer with bitLength 8 gives half 128, so the accepted
// range is -128 to 127. At 64 bits any parsed value fits.
bool IoddTypeReader::parseValue(const DataType& type, QStringView text, QVariant* value) const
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
        const quint64 v = DecimalText::toULongLong(text, &ok);
        // The shift is done only below 64, because shifting a 64-bit value by 64 is undefined.
        const quint64 max = type.bitLength >= 64 ? ~quint64(0) : (quint64(1) << type.bitLength) - 1;
        *value = QVariant::fromValue<qulonglong>(v);
        return ok && v <= max;
    }
    case Kind::Integer: {
        const qint64 v = DecimalText::toLongLong(text, &ok);
        *value = QVariant::fromValue<qlonglong>(v);
        if (!ok || type.bitLength >= 64)
            return ok;
        const qint64 half = qint64(1) << (type.bitLength - 1);
        return v >= -half && v < half;
    }
    case Kind::Float32:
        *value = double(float(DecimalText::toDouble(text, &ok)));
        return ok;
    // Strings, octet strings, times, records and arrays accept no values, so SingleValues on them
    // are always dropped.
    default:
        return false;
    }
}

bool IoddTypeReader::readRecord(int node, DataType& type)
{
    bool ok = true;
    type.bitLength = intAttribute(m_tree, node, m_names.bitLength, -1, &ok);
    // Access by subindex counts as supported unless the attribute says exactly "false"; a missing
    // attribute means supported.
    type.subindexAccessSupported =
        m_tree.attribute(node, m_names.subindexAccessSupported) != QLatin1String("false");
    if (!ok || type.bitLength < 1 || type.bitLength > DataType::kMaxOctets * 8) {
        warn(
            node,
            QStringLiteral("RecordT needs a bitLength from 1 to %1").arg(DataType::kMaxOctets * 8));
        return false;
    }
    // One bit per possible subindex. A repeated subindex fails the whole record instead of being
    // dropped.
    std::bitset<256> seen;
    for (int itemNode = m_tree.child(node, m_names.recordItem); itemNode >= 0;
         itemNode = m_tree.nextNamesake(itemNode)) {
        bool itemOk = true;
        const int subindex = intAttribute(m_tree, itemNode, m_names.subindex, -1, &itemOk);
        const int offset = intAttribute(m_tree, itemNode, m_names.bitOffset, -1, &itemOk);
        if (!itemOk || subindex < 1 || subindex > 255 || seen.test(std::size_t(subindex))) {
            warn(itemNode, QStringLiteral("RecordItem needs a unique subindex from 1 to 255"));
            return false;
        }
        const int simple = m_tree.child(itemNode, m_names.simpleDatatype);
        const int ref = m_tree.child(itemNode, m_names.datatypeRef);
        // An item can only have a simple type; a SimpleDatatype child is preferred over a
        // DatatypeRef.
        std::shared_ptr<const DataType> itemType = simple >= 0 ? readType(simple, true)
                                                   : ref >= 0  ? reference(ref, true)
                                                               : nullptr;
        if (!itemType) {
            warn(itemNode, QStringLiteral("RecordItem %1 has no usable type").arg(subindex));
            return false;
        }
        // The sum is done in 64 bits so it cannot overflow. With bitLength 16, an 8-bit item at
        // offset 8 ends at 16 and fits, while one at offset 9 needs 17 bits and fails the record.
        if (offset < 0 || qint64(offset) + itemType->packedBits() > type.bitLength) {
            warn(itemNode, QStringLiteral("RecordItem %1 at bit %2 does not fit %3 bits")
                               .arg(subindex)
                               .arg(offset)
                               .arg(type.bitLength));
            return false;
        }
        seen.set(std::size_t(subindex));
        RecordItem item;
        item.subindex = quint8(subindex);
        item.bitOffset = offset;
        item.type = std::move(itemType);
        item.name = text(itemNode);
        item.accessRights = m_tree.attribute(itemNode, m_names.accessRightRestriction).toString();
        type.items.append(std::move(item));
    }
    return true;
}

// The array's total size is not checked here; readType checks octetLength once this returns.
bool IoddTypeReader::readArray(int node, DataType& type)
{
    bool ok = true;
    // A missing count gives -1 and fails the 1 to 255 check below.
    type.count = intAttribute(m_tree, node, m_names.count, -1, &ok);
    type.subindexAccessSupported =
        m_tree.attribute(node, m_names.subindexAccessSupported) != QLatin1String("false");
    if (!ok || type.count < 1 || type.count > 255) {
        warn(node, QStringLiteral("ArrayT needs a count from 1 to 255"));
        return false;
    }
    const int simple = m_tree.child(node, m_names.simpleDatatype);
    const int ref = m_tree.child(node, m_names.datatypeRef);
    // Elements follow the same simple-only rule as record items.
    type.element = simple >= 0 ? readType(simple, true) : ref >= 0 ? reference(ref, true) : nullptr;
    if (!type.element) {
        warn(node, QStringLiteral("ArrayT has no usable element type"));
        return false;
    }
    return true;
}
