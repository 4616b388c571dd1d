/*
 * Builds an IoddDocument from IODD XML in a fixed order. The text table comes first, since
 * identity, variable and menu names are looked up in it; identity follows, and its failure ends
 * the parse; then data types, which variables need; then variables, which menus refer to by id.
 * Variables land in m_variables, with their ids in m_variableIds and their positions in
 * m_variableById. Walking the menus moves each referenced variable once into m_ordered and sets
 * its m_placed flag, and parse finally appends the unplaced ones after the menu order.
 */
#include "deviceparameters/IoddParser.h"

#include "deviceparameters/DecimalText.h"
#include "deviceparameters/IoddTypeReader.h"
#include "deviceparameters/StandardObjects.h"

#include <QLocale>

namespace {

constexpr int kMaxMenuDepth = 8;

// Returns ReadOnly with *ok cleared for any text other than ro, wo or rw; the caller then drops
// the variable.
ParameterVariable::Access accessOf(QStringView text, bool* ok)
{
    if (text == QLatin1String("ro"))
        return ParameterVariable::Access::ReadOnly;
    if (text == QLatin1String("wo"))
        return ParameterVariable::Access::WriteOnly;
    if (text == QLatin1String("rw"))
        return ParameterVariable::Access::ReadWrite;
    *ok = false;
    return ParameterVariable::Access::ReadOnly;
}

} // namespace

QString IoddParser::userLanguage()
{
    // The locale name "de_DE" yields "de"; a name without an underscore comes back whole.
    return QLocale().name().section(u'_', 0, 0);
}

QString IoddParser::unitText(int unitCode)
{
    // 1001 gives "°C"; a code outside these cases, such as 9999, gives "unit code 9999".
    switch (unitCode) {
    case 1000:
        return QStringLiteral("K");
    case 1001:
        return QStringLiteral("°C");
    case 1002:
        return QStringLiteral("°F");
    case 1010:
        return QStringLiteral("m");
    case 1013:
        return QStringLiteral("mm");
    case 1054:
        return QStringLiteral("s");
    case 1137:
        return QStringLiteral("bar");
    case 1342:
        return QStringLiteral("%");
    default:
        return QStringLiteral("unit code %1").arg(unitCode);
    }
}

IoddParser::IoddParser(const XmlTree& tree, const QString& fileName)
    : m_tree(tree), m_names(tree), m_fileName(fileName)
{}

void IoddParser::fatal(int node, const QString& what)
{
    m_result.problems.prepend({m_fileName, node >= 0 ? m_tree.line(node) : 0, what, true});
}

void IoddParser::warn(int node, const QString& what)
{
    m_result.problems.append({m_fileName, m_tree.line(node), what, false});
}

QString IoddParser::textOf(int owner) const
{
    // Reads the textId of the owner's Name child and returns the text it names; an id missing from
    // the table is returned as it stands, and an owner without Name gives an empty string.
    const int name = m_tree.child(owner, m_names.name);
    if (name < 0)
        return {};
    const QStringView id = m_tree.attribute(name, m_names.textId);
    return m_texts.value(TextKey{id}, id).toString();
}

IoddParseResult IoddParser::parse(const QByteArray& xml, const QString& fileName,
                                  const QString& language)
{
    XmlTree tree;
    // A tree that cannot be read gives a result holding only the tree's problem and an invalid
    // document, so ok() is false.
    if (!tree.read(xml, fileName)) {
        IoddParseResult failed;
        failed.problems.append(tree.problem());
        return failed;
    }
    IoddParser parser(tree, fileName);
    const int root = tree.root();
    if (tree.name(root) != QLatin1String("IODevice")) {
        parser.fatal(root, QStringLiteral("not an IODD: the root element is %1, not IODevice")
                               .arg(tree.name(root)));
        return parser.m_result;
    }
    // An empty language means the language of the user's locale.
    parser.readTexts(tree.child(root, parser.m_names.externalTextCollection),
                     language.isEmpty() ? userLanguage() : language);
    const int body = tree.child(root, parser.m_names.profileBody);
    // Without a valid identity nothing more is read; the fatal problem is already recorded.
    if (!parser.readIdentity(body))
        return parser.m_result;

    const int function = tree.child(body, parser.m_names.deviceFunction);
    IoddTypeReader types(tree, parser.m_names, parser.m_texts, parser.m_result.problems, fileName);
    types.readCollection(tree.child(function, parser.m_names.datatypeCollection));
    parser.readVariables(tree.child(function, parser.m_names.variableCollection), types);
    parser.readMenus(tree.child(function, parser.m_names.userInterface));
    IoddDocument& doc = parser.m_result.document;
    doc.variables = std::move(parser.m_ordered);
    doc.variables.reserve(parser.m_variables.size());
    // A variable counts as placed when the one its id names was placed.
    for (qsizetype i = 0; i < parser.m_variables.size(); ++i) {
        // named is this variable's own position unless a later variable was stored under the same
        // id.
        const int named =
            parser.m_variableById.value(TextKey{parser.m_variableIds[std::size_t(i)]});
        if (parser.m_placed[std::size_t(named)])
            continue;
        ParameterVariable& v = parser.m_variables[i];
        // With menus, every non-standard leftover is grouped under "Other"; without menus only
        // those with an empty group are, and standard objects keep the group they came with.
        if (doc.hasMenus || v.group.isEmpty())
            v.group = v.standard ? v.group : QStringLiteral("Other");
        doc.variables.append(std::move(v));
    }
    return std::move(parser.m_result);
}

void IoddParser::readTexts(int collection, const QString& language)
{
    // Primary texts load first, and a matching Language element then overwrites entries by id, so
    // a text missing from that language keeps its primary wording.
    const int primary = m_tree.child(collection, m_names.primaryLanguage);
    if (primary < 0) {
        // An absent collection gives no warning; a collection without primary texts does.
        if (collection >= 0)
            warn(collection, QStringLiteral("no PrimaryLanguage texts"));
        return;
    }
    const auto take = [this](int texts) {
        for (int t = m_tree.child(texts, m_names.text); t >= 0; t = m_tree.nextNamesake(t))
            m_texts.insert(TextKey{m_tree.attribute(t, m_names.id)},
                           m_tree.attribute(t, m_names.value));
    };
    m_texts.reserve(m_tree.childCount(primary));
    take(primary);
    m_result.document.language = m_tree.attribute(primary, m_names.xmlLang).toString();
    // The document language stays the primary one unless a Language element with the requested
    // xml:lang is found.
    if (language == m_result.document.language)
        return;
    for (int other = m_tree.child(collection, m_names.language); other >= 0;
         other = m_tree.nextNamesake(other)) {
        if (m_tree.attribute(other, m_names.xmlLang) == language) {
            take(other);
            m_result.document.language = language;
        }
    }
}

bool IoddParser::readIdentity(int profileBody)
{
    const int identity = m_tree.child(profileBody, m_names.deviceIdentity);
    if (identity < 0) {
        fatal(profileBody >= 0 ? profileBody : m_tree.root(),
              QStringLiteral("no ProfileBody/DeviceIdentity"));
        return false;
    }
    const QStringView vendorText = m_tree.attribute(identity, m_names.vendorId);
    const QStringView deviceText = m_tree.attribute(identity, m_names.deviceId);
    bool vendorOk = false;
    bool deviceOk = false;
    const uint vendor = DecimalText::toUInt(vendorText, &vendorOk);
    const uint device = DecimalText::toUInt(deviceText, &deviceOk);
    // Vendor ids are 16-bit and device ids 24-bit, and zero is refused for both; a vendorId of "0"
    // or "70000" is fatal.
    if (!vendorOk || vendor < 1 || vendor > 0xFFFF) {
        fatal(identity,
              QStringLiteral("vendorId \"%1\" is not a number from 1 to 65535").arg(vendorText));
        return false;
    }
    if (!deviceOk || device < 1 || device > 0xFFFFFF) {
        fatal(identity,
              QStringLiteral("deviceId \"%1\" is not a number from 1 to 16777215").arg(deviceText));
        return false;
    }
    IoddDocument& doc = m_result.document;
    doc.fileName = m_fileName;
    doc.vendorId = quint16(vendor);
    doc.deviceId = device;
    doc.vendorName = m_tree.attribute(identity, m_names.vendorName).toString();
    const int deviceName = m_tree.child(identity, m_names.deviceName);
    if (deviceName >= 0) {
        const QStringView id = m_tree.attribute(deviceName, m_names.textId);
        doc.deviceName = m_texts.value(TextKey{id}, id).toString();
    }
    const int variants = m_tree.child(identity, m_names.deviceVariantCollection);
    // productIds and productNames each gain one entry per variant, so they stay index-aligned even
    // when a variant has no Name.
    for (int variant = m_tree.child(variants, m_names.deviceVariant); variant >= 0;
         variant = m_tree.nextNamesake(variant)) {
        doc.productIds.append(m_tree.attribute(variant, m_names.productId).toString());
        doc.productNames.append(textOf(variant));
    }
    return true;
}

void IoddParser::readVariables(int collection, IoddTypeReader& types)
{
    if (collection < 0)
        return;
    // One flag per possible 16-bit index, used to spot a second variable claiming an index already
    // taken.
    std::vector<bool> indexes(0x10000);
    const int count = m_tree.childCount(collection);
    m_variables.reserve(count);
    m_variableIds.reserve(std::size_t(count));
    m_variableById.reserve(count);
    for (int node = m_tree.firstChild(collection); node >= 0; node = m_tree.nextSibling(node)) {
        const int kind = m_tree.nameIdOf(node);
        const QStringView id = m_tree.attribute(node, m_names.id);
        ParameterVariable v;
        // A StdVariableRef copies the known standard object; an id that StandardObjects does not
        // know is dropped without a warning.
        if (kind == m_names.stdVariableRef) {
            const ParameterVariable* standard = StandardObjects::byId(id);
            if (standard == nullptr)
                continue;
            v = *standard;
        } else if (kind == m_names.variable) {
            bool ok = false;
            const QStringView indexText = m_tree.attribute(node, m_names.index);
            const uint index = DecimalText::toUInt(indexText, &ok);
            // toUInt accepts values up to 4294967295, so the range check keeps the index within 16
            // bits.
            if (!ok || index > 0xFFFF) {
                warn(node, QStringLiteral("variable \"%1\" with index \"%2\" is left out")
                               .arg(id, indexText));
                continue;
            }
            bool accessOk = true;
            const QStringView accessText = m_tree.attribute(node, m_names.accessRights);
            v.access = accessOf(accessText, &accessOk);
            if (!accessOk) {
                warn(node, QStringLiteral("variable \"%1\" with accessRights \"%2\" is left out")
                               .arg(id, accessText));
                continue;
            }
            v.type = types.typeOf(node);
            if (!v.type) {
                warn(node, QStringLiteral("variable \"%1\" is left out").arg(id));
                continue;
            }
            v.id = id.toString();
            v.index = quint16(index);
            v.name = textOf(node);
            const int description = m_tree.child(node, m_names.description);
            if (description >= 0) {
                const QStringView textId = m_tree.attribute(description, m_names.textId);
                v.description = m_texts.value(TextKey{textId}, textId).toString();
            }
            v.dynamic = m_tree.attribute(node, m_names.dynamic) == QLatin1String("true");
            v.modifiesOtherVariables =
                m_tree.attribute(node, m_names.modifiesOtherVariables) == QLatin1String("true");
        } else {
            continue;
        }
        // A defaultValue attribute also overrides the default of a standard object.
        if (m_tree.hasAttribute(node, m_names.defaultValue))
            v.defaultValue = m_tree.attribute(node, m_names.defaultValue).toString();
        if (v.name.isEmpty())
            v.name = v.id;
        // The first variable with an index keeps it; later ones are warned about, dropped and
        // never enter the id map.
        if (indexes[v.index]) {
            warn(node, QStringLiteral("index %1 appears twice; \"%2\" is left out")
                           .arg(v.index)
                           .arg(v.id));
            continue;
        }
        indexes[v.index] = true;
        m_variableById.insert(TextKey{id}, int(m_variables.size()));
        m_variableIds.push_back(id);
        m_variables.append(std::move(v));
    }
    // Sized only now, when the final count is known; walkMenu indexes it with positions from
    // m_variableById.
    m_placed.assign(m_variableIds.size(), false);
    m_ordered.reserve(m_variables.size());
}

void IoddParser::readMenus(int userInterface)
{
    if (userInterface < 0)
        return;
    const int menus = m_tree.child(userInterface, m_names.menuCollection);
    // Menus are indexed by id before any role set is walked, since a reference may name a menu
    // defined later in the collection.
    for (int menu = m_tree.child(menus, m_names.menu); menu >= 0; menu = m_tree.nextNamesake(menu))
        m_menus.insert(TextKey{m_tree.attribute(menu, m_names.id)}, menu);
    // Only the first role set present is walked, in the order specialist, maintenance, observer;
    // the return below skips the rest.
    for (const int roleSet : {m_names.specialistRoleMenuSet, m_names.maintenanceRoleMenuSet,
                              m_names.observerRoleMenuSet}) {
        const int set = m_tree.child(userInterface, roleSet);
        if (set < 0)
            continue;
        m_result.document.hasMenus = true;
        for (int top = m_tree.firstChild(set); top >= 0; top = m_tree.nextSibling(top)) {
            // The caption comes from the element name: "IdentificationMenu" becomes
            // "Identification".
            QString caption = m_tree.name(top).toString();
            caption.remove(QLatin1String("Menu"));
            walkMenu(m_tree.attribute(top, m_names.menuId), caption, 0);
        }
        return;
    }
}

void IoddParser::walkMenu(QStringView menuId, const QString& path, int depth)
{
    const auto found = m_menus.constFind(TextKey{menuId});
    // Each menu is walked once, so that menus referring to each other end.
    if (found == m_menus.constEnd() || m_walked.contains(TextKey{menuId}))
        return;
    m_walked.insert(TextKey{menuId});
    // A menu reached at depth 8 is marked as walked, but its items are not read.
    if (depth >= kMaxMenuDepth) {
        warn(*found, QStringLiteral("menus nested deeper than %1 levels").arg(kMaxMenuDepth));
        return;
    }
    for (int item = m_tree.firstChild(*found); item >= 0; item = m_tree.nextSibling(item)) {
        const int kind = m_tree.nameIdOf(item);
        if (kind == m_names.menuRef) {
            const QStringView sub = m_tree.attribute(item, m_names.menuId);
            const auto subMenu = m_menus.constFind(TextKey{sub});
            // A submenu's caption is its Name text, or its menuId when no menu has that id; a
            // named submenu extends the path, as in "Identification / Device", while an empty
            // caption keeps the current path.
            const QString name = subMenu == m_menus.constEnd() ? sub.toString() : textOf(*subMenu);
            walkMenu(sub, name.isEmpty() ? path : path + QStringLiteral(" / ") + name, depth + 1);
            continue;
        }
        if (kind != m_names.variableRef && kind != m_names.recordItemRef)
            continue;
        const auto at =
            m_variableById.constFind(TextKey{m_tree.attribute(item, m_names.variableId)});
        // A variable referenced from several menus or items is placed only at its first reference
        // and takes that menu's path.
        if (at == m_variableById.constEnd() || m_placed[std::size_t(*at)])
            continue;
        m_placed[std::size_t(*at)] = true;
        ParameterVariable& v = m_variables[*at];
        v.group = path;
        // Without a unitCode the variable keeps the unit it already had.
        if (m_tree.hasAttribute(item, m_names.unitCode)) {
            // A code that is not a number reads as 0.
            bool numeric = false;
            v.unit =
                unitText(DecimalText::toInt(m_tree.attribute(item, m_names.unitCode), &numeric));
        }
        // Moving leaves an emptied entry in m_variables; parse skips it because its m_placed flag
        // is now set.
        m_ordered.append(std::move(v));
    }
}
