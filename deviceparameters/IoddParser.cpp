#include "deviceparameters/IoddParser.h"

#include "deviceparameters/IoddTypeReader.h"
#include "deviceparameters/StandardObjects.h"

#include <QLocale>

namespace {

constexpr int kMaxMenuDepth = 8;

ParameterVariable::Access accessOf(const QString& text, bool* ok)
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
    return QLocale().name().section(u'_', 0, 0);
}

QString IoddParser::unitText(int unitCode)
{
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
    : m_tree(tree), m_fileName(fileName)
{}

void IoddParser::fatal(int node, const QString& what)
{
    m_result.problems.prepend({m_fileName, node >= 0 ? m_tree.node(node).line : 0, what, true});
}

void IoddParser::warn(int node, const QString& what)
{
    m_result.problems.append({m_fileName, m_tree.node(node).line, what, false});
}

QString IoddParser::textOf(int owner) const
{
    const int name = m_tree.child(owner, u"Name");
    if (name < 0)
        return {};
    const QString id = m_tree.node(name).attribute(u"textId");
    return m_texts.value(id, id);
}

IoddParseResult IoddParser::parse(const QByteArray& xml, const QString& fileName,
                                  const QString& language)
{
    XmlTree tree;
    if (!tree.read(xml, fileName)) {
        IoddParseResult failed;
        failed.problems.append(tree.problem());
        return failed;
    }
    IoddParser parser(tree, fileName);
    const int root = tree.root();
    if (tree.node(root).name != QLatin1String("IODevice")) {
        parser.fatal(root, QStringLiteral("not an IODD: the root element is %1, not IODevice")
                               .arg(tree.node(root).name));
        return parser.m_result;
    }
    parser.readTexts(tree.child(root, u"ExternalTextCollection"),
                     language.isEmpty() ? userLanguage() : language);
    const int body = tree.child(root, u"ProfileBody");
    if (!parser.readIdentity(body))
        return parser.m_result;

    const int function = tree.child(body, u"DeviceFunction");
    IoddTypeReader types(tree, parser.m_texts, parser.m_result.problems, fileName);
    types.readCollection(tree.child(function, u"DatatypeCollection"));
    parser.readVariables(tree.child(function, u"VariableCollection"), types);
    parser.readMenus(tree.child(function, u"UserInterface"));
    IoddDocument& doc = parser.m_result.document;
    doc.variables = parser.m_ordered;
    for (const ParameterVariable& v : parser.m_variables) {
        if (!parser.m_placed.contains(v.id)) {
            doc.variables.append(v);
            if (doc.hasMenus || v.group.isEmpty())
                doc.variables.last().group = v.standard ? v.group : QStringLiteral("Other");
        }
    }
    return parser.m_result;
}

void IoddParser::readTexts(int collection, const QString& language)
{
    const int primary = m_tree.child(collection, u"PrimaryLanguage");
    if (primary < 0) {
        if (collection >= 0)
            warn(collection, QStringLiteral("no PrimaryLanguage texts"));
        return;
    }
    const auto take = [this](int texts) {
        for (int t : m_tree.children(texts, u"Text"))
            m_texts.insert(m_tree.node(t).attribute(u"id"), m_tree.node(t).attribute(u"value"));
    };
    take(primary);
    m_result.document.language = m_tree.node(primary).attribute(u"xml:lang");
    if (language == m_result.document.language)
        return;
    for (int other : m_tree.children(collection, u"Language")) {
        if (m_tree.node(other).attribute(u"xml:lang") == language) {
            take(other);
            m_result.document.language = language;
        }
    }
}

bool IoddParser::readIdentity(int profileBody)
{
    const int identity = m_tree.child(profileBody, u"DeviceIdentity");
    if (identity < 0) {
        fatal(profileBody >= 0 ? profileBody : m_tree.root(),
              QStringLiteral("no ProfileBody/DeviceIdentity"));
        return false;
    }
    const XmlNode& n = m_tree.node(identity);
    bool vendorOk = false;
    bool deviceOk = false;
    const uint vendor = n.attribute(u"vendorId").toUInt(&vendorOk);
    const uint device = n.attribute(u"deviceId").toUInt(&deviceOk);
    if (!vendorOk || vendor < 1 || vendor > 0xFFFF) {
        fatal(identity, QStringLiteral("vendorId \"%1\" is not a number from 1 to 65535")
                            .arg(n.attribute(u"vendorId")));
        return false;
    }
    if (!deviceOk || device < 1 || device > 0xFFFFFF) {
        fatal(identity, QStringLiteral("deviceId \"%1\" is not a number from 1 to 16777215")
                            .arg(n.attribute(u"deviceId")));
        return false;
    }
    IoddDocument& doc = m_result.document;
    doc.fileName = m_fileName;
    doc.vendorId = quint16(vendor);
    doc.deviceId = device;
    doc.vendorName = n.attribute(u"vendorName");
    const int deviceName = m_tree.child(identity, u"DeviceName");
    if (deviceName >= 0) {
        const QString id = m_tree.node(deviceName).attribute(u"textId");
        doc.deviceName = m_texts.value(id, id);
    }
    for (int variant :
         m_tree.children(m_tree.child(identity, u"DeviceVariantCollection"), u"DeviceVariant")) {
        doc.productIds.append(m_tree.node(variant).attribute(u"productId"));
        doc.productNames.append(textOf(variant));
    }
    return true;
}

void IoddParser::readVariables(int collection, IoddTypeReader& types)
{
    if (collection < 0)
        return;
    QSet<int> indexes;
    for (int node : m_tree.node(collection).children) {
        const XmlNode& n = m_tree.node(node);
        ParameterVariable v;
        if (n.name == QLatin1String("StdVariableRef")) {
            const ParameterVariable* standard = StandardObjects::byId(n.attribute(u"id"));
            if (standard == nullptr)
                continue;
            v = *standard;
        } else if (n.name == QLatin1String("Variable")) {
            bool ok = false;
            const uint index = n.attribute(u"index").toUInt(&ok);
            if (!ok || index > 0xFFFF) {
                warn(node, QStringLiteral("variable \"%1\" with index \"%2\" is left out")
                               .arg(n.attribute(u"id"), n.attribute(u"index")));
                continue;
            }
            bool accessOk = true;
            v.access = accessOf(n.attribute(u"accessRights"), &accessOk);
            if (!accessOk) {
                warn(node, QStringLiteral("variable \"%1\" with accessRights \"%2\" is left out")
                               .arg(n.attribute(u"id"), n.attribute(u"accessRights")));
                continue;
            }
            v.type = types.typeOf(node);
            if (!v.type) {
                warn(node, QStringLiteral("variable \"%1\" is left out").arg(n.attribute(u"id")));
                continue;
            }
            v.id = n.attribute(u"id");
            v.index = quint16(index);
            v.name = textOf(node);
            const int description = m_tree.child(node, u"Description");
            if (description >= 0) {
                const QString id = m_tree.node(description).attribute(u"textId");
                v.description = m_texts.value(id, id);
            }
            v.dynamic = n.attribute(u"dynamic") == QLatin1String("true");
            v.modifiesOtherVariables =
                n.attribute(u"modifiesOtherVariables") == QLatin1String("true");
        } else {
            continue;
        }
        if (n.hasAttribute(u"defaultValue"))
            v.defaultValue = n.attribute(u"defaultValue");
        if (v.name.isEmpty())
            v.name = v.id;
        if (indexes.contains(v.index)) {
            warn(node, QStringLiteral("index %1 appears twice; \"%2\" is left out")
                           .arg(v.index)
                           .arg(v.id));
            continue;
        }
        indexes.insert(v.index);
        m_variableById.insert(v.id, int(m_variables.size()));
        m_variables.append(v);
    }
}

void IoddParser::readMenus(int userInterface)
{
    if (userInterface < 0)
        return;
    for (int menu : m_tree.children(m_tree.child(userInterface, u"MenuCollection"), u"Menu"))
        m_menus.insert(m_tree.node(menu).attribute(u"id"), menu);
    static const char16_t* const roleSets[] = {u"SpecialistRoleMenuSet", u"MaintenanceRoleMenuSet",
                                               u"ObserverRoleMenuSet"};
    for (const char16_t* roleSet : roleSets) {
        const int set = m_tree.child(userInterface, QStringView(roleSet));
        if (set < 0)
            continue;
        m_result.document.hasMenus = true;
        for (int top : m_tree.node(set).children) {
            QString caption = m_tree.node(top).name;
            caption.remove(QLatin1String("Menu"));
            walkMenu(m_tree.node(top).attribute(u"menuId"), caption, 0);
        }
        return;
    }
}

void IoddParser::walkMenu(const QString& menuId, const QString& path, int depth)
{
    const auto found = m_menus.constFind(menuId);
    // Each menu is walked once, so that menus referring to each other end.
    if (found == m_menus.constEnd() || m_walked.contains(menuId))
        return;
    m_walked.insert(menuId);
    if (depth >= kMaxMenuDepth) {
        warn(*found, QStringLiteral("menus nested deeper than %1 levels").arg(kMaxMenuDepth));
        return;
    }
    for (int item : m_tree.node(*found).children) {
        const XmlNode& n = m_tree.node(item);
        if (n.name == QLatin1String("MenuRef")) {
            const QString sub = n.attribute(u"menuId");
            const auto subMenu = m_menus.constFind(sub);
            const QString name = subMenu == m_menus.constEnd() ? sub : textOf(*subMenu);
            walkMenu(sub, name.isEmpty() ? path : path + QStringLiteral(" / ") + name, depth + 1);
            continue;
        }
        if (n.name != QLatin1String("VariableRef") && n.name != QLatin1String("RecordItemRef"))
            continue;
        const QString id = n.attribute(u"variableId");
        const auto at = m_variableById.constFind(id);
        if (at == m_variableById.constEnd() || m_placed.contains(id))
            continue;
        ParameterVariable v = m_variables.at(*at);
        v.group = path;
        if (n.hasAttribute(u"unitCode"))
            v.unit = unitText(n.attribute(u"unitCode").toInt());
        m_placed.insert(id);
        m_ordered.append(v);
    }
}
