/*
 * Builds a compact tree from XML bytes with expat in namespace mode. Elements become nodes in
 * document order in one flat vector, linked by firstChild and nextSibling indices. Each element's
 * attributes form one run in m_attributes, with their UTF-16 values packed into m_values, and
 * element and attribute names become integer ids through intern. read() resets every array,
 * installs the Reader callbacks and parses the buffer in one call; the callbacks enforce the
 * limits and refuse document type and entity declarations, skipped entities and XML versions other
 * than 1.0, each through fail(). After a successful read, child, childCount, nextNamesake and
 * attribute walk these index links.
 */
#include "deviceparameters/XmlTree.h"

#include <QStringDecoder>
#include <QVarLengthArray>

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Splits expanded names into namespace and local name; no XML 1.0 character can be this one.
constexpr char kSeparator = '\x01';
// Namespace names compared with the namespace part of attribute names, so that attributes in them
// keep an "xsi:" or "xml:" prefix when interned; other namespaces are dropped and only the local
// name remains.
constexpr char kXsiNamespace[] = "http://www.w3.org/2001/XMLSchema-instance";
constexpr char kXmlNamespace[] = "http://www.w3.org/XML/1998/namespace";

// An element still open while reading: where its next child is linked and how much text it
// holds so far.
struct OpenElement
{
    // Index of the element in m_nodes.
    int node = 0;
    // Stays -1 until the first child arrives, which is then linked through the parent's
    // firstChild; later children are linked through the previous child's nextSibling.
    int lastChild = -1;
    // Sum of the trimmed sizes of the non-blank text pieces seen so far, checked against
    // maxValueLength.
    qsizetype text = 0;
};

// Appends UTF-8 as UTF-16. Expat hands over only well-formed UTF-8.
template <typename Out> void appendUtf16(const char* text, std::size_t size, Out& out)
{
    // The lead byte alone picks the sequence length, since the input is well-formed; for example
    // F0 9F 98 80 gives U+1F600, which is pushed as the surrogate pair D83D DE00.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + size;
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            out.push_back(char16_t(c));
            ++p;
        } else if (c < 0xE0 && p + 1 < end) {
            out.push_back(char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F)));
            p += 2;
        } else if (c < 0xF0 && p + 2 < end) {
            out.push_back(char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)));
            p += 3;
        } else if (p + 3 < end) {
            const char32_t u =
                ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            out.push_back(char16_t(0xD800 + ((u - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((u - 0x10000) & 0x3FF)));
            p += 4;
        } else {
            // A sequence cut short by the end of the buffer ends the conversion, and its bytes are
            // dropped.
            break;
        }
    }
}

// Expat knows UTF-8, UTF-16, ISO-8859-1 and US-ASCII; other single-byte encodings a file may
// declare are decoded by Qt one byte at a time. Bytes Qt cannot decode on their own (those of
// multi-byte encodings) are refused as malformed.
int XMLCALL onUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
{
    // If Qt does not know the name, expat gets an error status and the parse fails on the unknown
    // encoding.
    QStringDecoder probe(name, QStringDecoder::Flag::Stateless);
    if (!probe.isValid())
        return XML_STATUS_ERROR;
    for (int b = 0; b < 256; ++b) {
        // A fresh stateless decoder per byte keeps what one byte leaves behind from changing how
        // the next byte is decoded.
        QStringDecoder decoder(name, QStringDecoder::Flag::Stateless);
        const char byte = char(b);
        const QString decoded = decoder.decode(QByteArrayView(&byte, 1));
        const bool single = decoded.size() == 1 && !decoded.front().isSurrogate() &&
                            decoded.front() != QChar::ReplacementCharacter && !decoder.hasError();
        // Expat treats -1 as a malformed byte. With convert left null, no byte can start a
        // multi-byte sequence.
        info->map[b] = single ? int(decoded.front().unicode()) : -1;
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

// Tests for the four XML whitespace characters; an empty string counts as space.
bool isXmlSpace(const std::string& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

} // namespace

// The state of one read, reached from expat's callbacks.
struct XmlTree::Reader
{
    // Holds references only, so the tree, limits and bytes must outlive it; read() keeps it on its
    // own stack.
    Reader(XmlTree& t, const Limits& l, const QByteArray& b) : tree(t), limits(l), bytes(b) {}

    XmlTree& tree;
    const Limits& limits;
    const QByteArray& bytes;
    XML_Parser parser = nullptr;
    // Bytes per character unit of the input, for counting lines inside a tag.
    int unit = 1;
    // Set by read() for input starting FE FF or with a zero first byte.
    bool bigEndian = false;
    // Once set, the callbacks add nothing more, so the reason recorded first is kept.
    bool failed = false;
    // Stack of the elements still open, with the root at the bottom.
    std::vector<OpenElement> open;
    // The text since the last markup, which counts as one piece.
    std::string text;
    // Scratch buffer reused by each call to intern.
    QVarLengthArray<char16_t, 64> name;

    // Expat's line at the start of the current event, counted from 1.
    qint64 line() const { return qint64(XML_GetCurrentLineNumber(parser)); }
    // The ASCII character at a byte offset of the input, 0 for any other.
    char asciiAt(qsizetype at) const;
    qint64 linesFrom(qsizetype from, qsizetype to, qint64 line) const;
    qint64 lineAtEndOfEvent() const;
    qint64 lineAtEndOfDoctype() const;
    void stop(qint64 line, const QString& what);
    void endText();
    // The local name of an expanded name, with "xsi:" or "xml:" before it in those namespaces
    // when prefixed is set.
    int intern(const char* expanded, bool prefixed);

    static void onStart(void* data, const char* name, const char** attributes);
    static void onEnd(void* data, const char* name);
    static void onText(void* data, const char* text, int size);
    static void onMarkup(void* data);
    static void onComment(void* data, const char* text);
    static void onInstruction(void* data, const char* target, const char* text);
    static void onDeclaration(void* data, const char* version, const char*, int);
    static void onDoctype(void* data, const char*, const char*, const char*, int);
    static void onEntity(void* data, const char*, int, const char*, int, const char*, const char*,
                         const char*, const char*);
    static void onSkippedEntity(void* data, const char*, int);
};

// Out of range gives 0. A one-byte unit returns the byte itself. A two-byte unit gives its low
// byte only when the high byte is zero; for example 41 00 in little-endian input gives 'A'.
char XmlTree::Reader::asciiAt(qsizetype at) const
{
    if (at < 0 || at + unit > bytes.size())
        return 0;
    const char* p = bytes.constData() + at;
    if (unit == 1)
        return *p;
    return bigEndian ? (p[0] == 0 ? p[1] : 0) : (p[1] == 0 ? p[0] : 0);
}

// Adds each line break found in whole units from from up to to. A CR followed by LF counts once,
// at the LF, while a lone CR or a CR in the last unit counts alone; "a\r\nb" adds 1.
qint64 XmlTree::Reader::linesFrom(qsizetype from, qsizetype to, qint64 line) const
{
    for (qsizetype at = from; at + unit <= to; at += unit) {
        const char c = asciiAt(at);
        if (c == '\n' || (c == '\r' && (at + 2 * unit > to || asciiAt(at + unit) != '\n')))
            ++line;
    }
    return line;
}

// Lines are counted where a tag ends, so that an element spread over lines is placed on the
// line of its closing bracket, as before.
qint64 XmlTree::Reader::lineAtEndOfEvent() const
{
    // Byte offsets match positions in bytes because read() hands expat the whole buffer in one
    // call; if expat gives no usable offset, the start line is used.
    const XML_Index index = XML_GetCurrentByteIndex(parser);
    const int count = XML_GetCurrentByteCount(parser);
    if (index < 0 || count <= 0 || index + count > bytes.size())
        return line();
    return linesFrom(qsizetype(index), qsizetype(index) + count, line());
}

// A document type declaration is refused on the line where it ends, as before: at its closing
// bracket, past quoted text, comments and the internal subset, none of which is read. Expat
// reports it once the name and external identifier are read, so its start is looked up first.
qint64 XmlTree::Reader::lineAtEndOfDoctype() const
{
    const XML_Index index = XML_GetCurrentByteIndex(parser);
    if (index < 0 || index >= bytes.size())
        return line();
    static constexpr char kOpening[] = "<!DOCTYPE";
    const qsizetype openingUnits = qsizetype(sizeof(kOpening)) - 1;
    qsizetype start = qsizetype(index);
    // Walks back one unit at a time from expat's position to the "<!DOCTYPE" that holds it.
    for (; start >= 0; start -= unit) {
        qsizetype i = 0;
        while (i < openingUnits && asciiAt(start + i * unit) == kOpening[i])
            ++i;
        if (i == openingUnits)
            break;
    }
    if (start < 0)
        return line();
    const qsizetype size = bytes.size();
    qsizetype at = start + openingUnits * unit;
    int subset = 0;
    char quote = 0;
    // Scans forward to the closing bracket, skipping quoted text and comments and counting bracket
    // depth so that a '>' inside the internal subset is passed over.
    while (at + unit <= size) {
        const char c = asciiAt(at);
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++subset;
        } else if (c == ']' && subset > 0) {
            --subset;
        } else if (c == '<' && asciiAt(at + unit) == '!' && asciiAt(at + 2 * unit) == '-' &&
                   asciiAt(at + 3 * unit) == '-') {
            at += 4 * unit;
            while (at + unit <= size && !(asciiAt(at) == '-' && asciiAt(at + unit) == '-' &&
                                          asciiAt(at + 2 * unit) == '>'))
                at += unit;
            // Together with the step below, this moves past the "-->"; a comment that never ends
            // leaves at beyond the input, and the min below clamps it.
            at += 2 * unit;
        } else if (c == '>' && subset == 0) {
            break;
        }
        at += unit;
    }
    return line() - linesFrom(start, qsizetype(index), 0) + linesFrom(start, std::min(at, size), 0);
}

// failed is set before tree.fail, which empties nodes and attributes; the parser stops without the
// option to resume.
void XmlTree::Reader::stop(qint64 line, const QString& what)
{
    failed = true;
    tree.fail(line, what);
    XML_StopParser(parser, XML_FALSE);
}

// Runs at every markup boundary, because expat may split one run of text over several onText
// calls.
void XmlTree::Reader::endText()
{
    if (text.empty())
        return;
    if (failed) {
        text.clear();
        return;
    }
    // Whitespace-only text and text outside every element are not counted; the text itself is not
    // stored in the tree.
    if (!open.empty() && !isXmlSpace(text)) {
        const QString piece = QString::fromUtf8(text);
        qsizetype& held = open.back().text;
        // The untrimmed size is checked but only the trimmed size is added. With a limit of 10 and
        // 4 held, " ab " passes and leaves 6 held, while a 10-character piece stops the read even
        // if it trims to 7.
        if (held + piece.size() > limits.maxValueLength) {
            text.clear();
            return stop(
                line(),
                QStringLiteral("text longer than %1 characters").arg(limits.maxValueLength));
        }
        held += piece.trimmed().size();
    }
    text.clear();
}

int XmlTree::Reader::intern(const char* expanded, bool prefixed)
{
    // With namespace processing, expat passes "namespace\x01local"; a name with no separator has
    // no namespace.
    const char* local = std::strrchr(expanded, kSeparator);
    name.clear();
    if (local == nullptr) {
        local = expanded;
    } else {
        const std::size_t nsLength = std::size_t(local - expanded);
        ++local;
        if (prefixed) {
            if (nsLength == sizeof(kXsiNamespace) - 1 &&
                std::memcmp(expanded, kXsiNamespace, nsLength) == 0)
                name.append(u"xsi:", 4);
            else if (nsLength == sizeof(kXmlNamespace) - 1 &&
                     std::memcmp(expanded, kXmlNamespace, nsLength) == 0)
                name.append(u"xml:", 4);
        }
    }
    // With the xsi namespace and prefixed set, the type attribute is interned as "xsi:type".
    appendUtf16(local, std::strlen(local), name);
    return tree.intern(QStringView(name.data(), name.size()));
}

void XmlTree::Reader::onStart(void* data, const char* elementName, const char** attributes)
{
    Reader& r = *static_cast<Reader*>(data);
    // Text before this tag is counted for the parent before the child opens.
    r.endText();
    if (r.failed)
        return;
    XmlTree& tree = r.tree;
    const Limits& limits = r.limits;
    const qint64 line = r.lineAtEndOfEvent();
    // With maxDepth 3, an element opening inside three open elements is refused.
    if (int(r.open.size()) >= limits.maxDepth)
        return r.stop(line,
                      QStringLiteral("elements nested deeper than %1 levels").arg(limits.maxDepth));
    if (int(tree.m_nodes.size()) >= limits.maxElements)
        return r.stop(line, QStringLiteral("more than %1 elements").arg(limits.maxElements));
    int count = 0;
    // Expat passes attributes as name, value pairs ending in a null name.
    while (attributes[2 * count] != nullptr)
        ++count;
    Node node;
    node.name = r.intern(elementName, false);
    if (count > limits.maxAttributes)
        return r.stop(line, QStringLiteral("element %1 has more than %2 attributes")
                                .arg(tree.m_names[std::size_t(node.name)])
                                .arg(limits.maxAttributes));
    node.line = int(line);
    // An element's attributes run from here to the next node's firstAttribute, which findAttribute
    // relies on.
    node.firstAttribute = int(tree.m_attributes.size());
    for (int i = 0; i < count; ++i) {
        Attribute stored;
        stored.offset = int(tree.m_values.size());
        const char* value = attributes[2 * i + 1];
        appendUtf16(value, std::strlen(value), tree.m_values);
        stored.length = int(tree.m_values.size()) - stored.offset;
        // The name in the message is the local part, taken from the raw expanded name.
        if (stored.length > limits.maxValueLength) {
            const char* key = attributes[2 * i];
            const char* local = std::strrchr(key, kSeparator);
            return r.stop(line, QStringLiteral("attribute %1 is longer than %2 characters")
                                    .arg(QString::fromUtf8(local ? local + 1 : key))
                                    .arg(limits.maxValueLength));
        }
        stored.key = r.intern(attributes[2 * i], true);
        tree.m_attributes.push_back(stored);
    }
    // The index the node takes once pushed below, used for linking before the push.
    const int index = int(tree.m_nodes.size());
    if (!r.open.empty()) {
        OpenElement& parent = r.open.back();
        if (parent.lastChild < 0)
            tree.m_nodes[std::size_t(parent.node)].firstChild = index;
        else
            tree.m_nodes[std::size_t(parent.lastChild)].nextSibling = index;
        parent.lastChild = index;
    } else if (index != 0) {
        return r.stop(line, QStringLiteral("more than one root element"));
    }
    tree.m_nodes.push_back(node);
    r.open.push_back({index, -1, 0});
}

void XmlTree::Reader::onEnd(void* data, const char*)
{
    Reader& r = *static_cast<Reader*>(data);
    // Text before the closing tag is counted for the element being closed.
    r.endText();
    if (!r.failed && !r.open.empty())
        r.open.pop_back();
}

void XmlTree::Reader::onText(void* data, const char* text, int size)
{
    Reader& r = *static_cast<Reader*>(data);
    // Text outside the root and text arriving after a failure are dropped.
    if (!r.failed && !r.open.empty())
        r.text.append(text, std::size_t(size));
}

void XmlTree::Reader::onMarkup(void* data)
{
    // CDATA start and end, comments and processing instructions each end the current text piece.
    static_cast<Reader*>(data)->endText();
}

void XmlTree::Reader::onComment(void* data, const char*)
{
    onMarkup(data);
}

void XmlTree::Reader::onInstruction(void* data, const char*, const char*)
{
    onMarkup(data);
}

// Only XML 1.0 is read, as before; expat would read a 1.1 document by the rules of 1.0.
void XmlTree::Reader::onDeclaration(void* data, const char* version, const char*, int)
{
    Reader& r = *static_cast<Reader*>(data);
    // A null version leaves the document alone.
    if (!r.failed && version != nullptr && std::strcmp(version, "1.0") != 0)
        r.stop(r.lineAtEndOfEvent(), QStringLiteral("Unsupported XML version."));
}

void XmlTree::Reader::onDoctype(void* data, const char*, const char*, const char*, int)
{
    Reader& r = *static_cast<Reader*>(data);
    if (!r.failed)
        r.stop(r.lineAtEndOfDoctype(),
               QStringLiteral("document type declarations are not accepted"));
}

void XmlTree::Reader::onEntity(void* data, const char*, int, const char*, int, const char*,
                               const char*, const char*, const char*)
{
    Reader& r = *static_cast<Reader*>(data);
    if (!r.failed)
        r.stop(r.line(), QStringLiteral("entity references are not accepted"));
}

void XmlTree::Reader::onSkippedEntity(void* data, const char*, int)
{
    Reader& r = *static_cast<Reader*>(data);
    if (!r.failed)
        r.stop(r.line(), QStringLiteral("entity references are not accepted"));
}

// A per-slot cache of the last id found comes first, then the full hash lookup, then a new id. Ids
// run from 0 in order of first sight; "Name" hashes to 4*7 + 'N' + 'e'*3 = 409, taken modulo the
// cache size.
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
    // -1 for a name never seen, which child and findAttribute then treat as absent.
    return m_nameIds.value(TextKey{name}, -1);
}

const XmlTree::Attribute* XmlTree::findAttribute(int node, int key) const
{
    if (node < 0 || key < 0)
        return nullptr;
    // The next node's firstAttribute ends this node's run, since nodes and attributes are both
    // appended in document order; the first attribute with the key wins.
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
    // An attribute that is not found gives an empty view.
    return QStringView(m_values.data() + a->offset, a->length);
}

// Returns false so callers can return fail(...) directly; names and m_values stay as they are.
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
    // Clears everything first, so nothing from an earlier read stays behind.
    m_nodes.clear();
    m_attributes.clear();
    m_values.clear();
    m_names.clear();
    m_nameIds.clear();
    m_recentNames.fill(-1);
    m_problem = IoddProblem{fileName, 0, QString(), true};
    // Offsets into the values are ints, and so is the length expat takes.
    const qsizetype maxBytes =
        std::min<qsizetype>(limits.maxBytes, std::numeric_limits<int>::max());
    if (bytes.size() > maxBytes)
        return fail(0, QStringLiteral("the file has %1 bytes, more than the %2 accepted")
                           .arg(bytes.size())
                           .arg(maxBytes));

    Reader r(*this, limits, bytes);
    // No external entities are fetched: there is no handler for them, parameter entities stay
    // unparsed (the default) and any document type declaration stops the reader at its start.
    r.parser = XML_ParserCreateNS(nullptr, kSeparator);
    if (r.parser == nullptr)
        return fail(0, QStringLiteral("out of memory"));
    const auto* head = reinterpret_cast<const unsigned char*>(bytes.constData());
    // Guesses the character unit for line counting only; expat detects the encoding itself. For
    // example "<?" in UTF-16LE, 3C 00 3F 00, gives unit 2, little-endian.
    if (bytes.size() >= 2 &&
        ((head[0] == 0xFE && head[1] == 0xFF) || (head[0] == 0 && head[1] != 0))) {
        r.unit = 2;
        r.bigEndian = true;
    } else if (bytes.size() >= 2 &&
               ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] != 0 && head[1] == 0))) {
        r.unit = 2;
    }
    XML_SetUserData(r.parser, &r);
    XML_SetUnknownEncodingHandler(r.parser, &onUnknownEncoding, nullptr);
    XML_SetElementHandler(r.parser, &Reader::onStart, &Reader::onEnd);
    XML_SetCharacterDataHandler(r.parser, &Reader::onText);
    XML_SetCdataSectionHandler(r.parser, &Reader::onMarkup, &Reader::onMarkup);
    XML_SetCommentHandler(r.parser, &Reader::onComment);
    XML_SetProcessingInstructionHandler(r.parser, &Reader::onInstruction);
    XML_SetXmlDeclHandler(r.parser, &Reader::onDeclaration);
    XML_SetStartDoctypeDeclHandler(r.parser, &Reader::onDoctype);
    XML_SetEntityDeclHandler(r.parser, &Reader::onEntity);
    XML_SetSkippedEntityHandler(r.parser, &Reader::onSkippedEntity);
    // Parameter entities are never parsed, so no external subset is read.
    XML_SetParamEntityParsing(r.parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // Room for what a description file usually holds, so that the arrays seldom grow.
    m_nodes.reserve(std::size_t(bytes.size() / 40));
    m_attributes.reserve(std::size_t(bytes.size() / 20));
    m_values.reserve(std::size_t(bytes.size() / 2));
    const XML_Status status = XML_Parse(r.parser, bytes.constData(), int(bytes.size()), XML_TRUE);
    // A stop from a callback already recorded its reason; only expat's own errors are recorded
    // here, with expat's message.
    if (!r.failed && status != XML_STATUS_OK)
        fail(r.line(), QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(r.parser))));
    XML_ParserFree(r.parser);
    if (r.failed || status != XML_STATUS_OK)
        return false;
    // A read that produced no element at all is refused.
    if (m_nodes.empty())
        return fail(0, QStringLiteral("the file holds no XML element"));
    return true;
}

// Returns the first child with the name id, or -1; a negative parent or name, such as nameId of an
// unknown name, gives -1.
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

// Finds the next later sibling with the same name, so repeated elements are walked by calling
// child() once and then this until it gives -1.
int XmlTree::nextNamesake(int node) const
{
    const int name = at(node).name;
    for (int c = at(node).nextSibling; c >= 0; c = at(c).nextSibling) {
        if (at(c).name == name)
            return c;
    }
    return -1;
}
