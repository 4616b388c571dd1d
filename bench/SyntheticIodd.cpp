/*
 * Grows an IODD document one variable at a time until both the variable count and the byte size
 * reach their minimums. Each variable adds its definition, three English texts, one German text
 * and a reference in the current menu. Every twentieth variable opens a new menu, which the top
 * menu also references. The document lambda captures the parts by reference, so it wraps whatever
 * they hold when it is called.
 */
#include "bench/SyntheticIodd.h"

QByteArray syntheticIodd(int minVariables, qsizetype minBytes)
{
    QByteArray variables;
    QByteArray menus;
    QByteArray texts;
    QByteArray german;
    QByteArray menuRefs;
    const auto document = [&] {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<IODevice xmlns=\"http://www.io-link.com/IODD/2010/10\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
               "<ProfileBody><DeviceIdentity vendorId=\"30583\" deviceId=\"4660\" "
               "vendorName=\"Bench vendor\"/>\n<DeviceFunction><VariableCollection>\n"
               "<StdVariableRef id=\"V_VendorName\"/>\n" +
               variables +
               "</VariableCollection>\n<UserInterface><MenuCollection>\n<Menu id=\"M_Top\">" +
               menuRefs + "</Menu>\n" + menus +
               "</MenuCollection><SpecialistRoleMenuSet><ParameterMenu menuId=\"M_Top\"/>"
               "</SpecialistRoleMenuSet></UserInterface></DeviceFunction></ProfileBody>\n"
               "<ExternalTextCollection><PrimaryLanguage xml:lang=\"en\">\n" +
               texts + "</PrimaryLanguage><Language xml:lang=\"de\">\n" + german +
               "</Language></ExternalTextCollection></IODevice>\n";
    };
    const QByteArray closeMenu = "</Menu>\n";
    // The document around its parts, the last menu's end included.
    const qsizetype frame = document().size() + closeMenu.size();
    int n = 0;
    while (n < minVariables || frame + variables.size() + menus.size() + texts.size() +
                                       german.size() + menuRefs.size() <
                                   minBytes) {
        const QByteArray id = QByteArray::number(n);
        // The index is written in decimal, so n = 0 gives 64.
        const QByteArray index = QByteArray::number(0x40 + n);
        QByteArray type;
        // Types rotate by n % 4: an unsigned value with a range and a choice, a two-item record, a
        // fixed-length string, and a float with a range.
        switch (n % 4) {
        case 0:
            type = "<Datatype xsi:type=\"UIntegerT\" bitLength=\"16\"><ValueRange lowerValue=\"0\" "
                   "upperValue=\"5000\"/><SingleValue value=\"6000\"><Name textId=\"T_C" +
                   id + "\"/></SingleValue></Datatype>";
            break;
        case 1:
            type = "<Datatype xsi:type=\"RecordT\" bitLength=\"32\"><RecordItem subindex=\"1\" "
                   "bitOffset=\"16\"><SimpleDatatype xsi:type=\"IntegerT\" bitLength=\"16\"/><Name "
                   "textId=\"T_C" +
                   id +
                   "\"/></RecordItem><RecordItem subindex=\"2\" bitOffset=\"0\"><SimpleDatatype "
                   "xsi:type=\"BooleanT\"/><Name textId=\"T_C" +
                   id + "\"/></RecordItem></Datatype>";
            break;
        case 2:
            type = "<Datatype xsi:type=\"StringT\" fixedLength=\"32\" encoding=\"UTF-8\"/>";
            break;
        default:
            type = "<Datatype xsi:type=\"Float32T\"><ValueRange lowerValue=\"-50\" "
                   "upperValue=\"150\"/></Datatype>";
        }
        // The string variable gets the default tag; all others get 1.
        variables += "<Variable id=\"V_" + id + "\" index=\"" + index +
                     "\" accessRights=\"rw\" defaultValue=\"" + (n % 4 == 2 ? "tag" : "1") + "\">" +
                     type + "<Name textId=\"T_V" + id + "\"/><Description textId=\"T_D" + id +
                     "\"/></Variable>\n";
        texts += "<Text id=\"T_V" + id + "\" value=\"Parameter number " + id +
                 "\"/><Text id=\"T_D" + id + "\" value=\"What parameter " + id +
                 " sets, in a sentence or two of help text.\"/>"
                 "<Text id=\"T_C" +
                 id + "\" value=\"Choice " + id + "\"/>\n";
        // German texts cover only the variable names, so the second language is partial.
        german += "<Text id=\"T_V" + id + "\" value=\"Parameter Nummer " + id + "\"/>\n";
        // At n = 20 this closes menu M_0 and opens M_20, so each menu holds twenty references.
        if (n % 20 == 0) {
            if (n > 0)
                menus += closeMenu;
            menus += "<Menu id=\"M_" + id + "\"><Name textId=\"T_V" + id + "\"/>";
            menuRefs += "<MenuRef menuId=\"M_" + id + "\"/>";
        }
        menus += "<VariableRef variableId=\"V_" + id + "\" unitCode=\"1001\"/>";
        ++n;
    }
    // Closes the last menu opened; its size was already counted in frame.
    menus += closeMenu;
    return document();
}
