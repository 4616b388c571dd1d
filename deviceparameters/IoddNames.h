#pragma once

class XmlTree;

// The numbers a read document gives the element and attribute names of an IODD, looked up
// once so that walking the document compares numbers; -1 for a name the document lacks.
struct IoddNames
{
    explicit IoddNames(const XmlTree& tree);

    // Elements.
    int externalTextCollection;
    int primaryLanguage;
    int language;
    int text;
    int profileBody;
    int deviceIdentity;
    int deviceName;
    int deviceVariantCollection;
    int deviceVariant;
    int name;
    int description;
    int deviceFunction;
    int datatypeCollection;
    int datatype;
    int datatypeRef;
    int simpleDatatype;
    int singleValue;
    int valueRange;
    int recordItem;
    int variableCollection;
    int variable;
    int stdVariableRef;
    int userInterface;
    int menuCollection;
    int menu;
    int menuRef;
    int variableRef;
    int recordItemRef;
    int specialistRoleMenuSet;
    int maintenanceRoleMenuSet;
    int observerRoleMenuSet;

    // Attributes.
    int id;
    int value;
    int textId;
    int xmlLang;
    int xsiType;
    int vendorId;
    int deviceId;
    int vendorName;
    int productId;
    int index;
    int accessRights;
    int dynamic;
    int modifiesOtherVariables;
    int defaultValue;
    int datatypeId;
    int bitLength;
    int fixedLength;
    int encoding;
    int lowerValue;
    int upperValue;
    int subindexAccessSupported;
    int subindex;
    int bitOffset;
    int accessRightRestriction;
    int count;
    int menuId;
    int variableId;
    int unitCode;
};
