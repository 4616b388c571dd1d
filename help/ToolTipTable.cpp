/*
 * Holds every tooltip text of the tool in one constant table, which ToolTips reads through
 * toolTipRows(). A row's scope is the object name of a window or page. Its name is a regular
 * expression that ToolTips anchors over the whole object name, and its text may hold %1, %2 for
 * the expression's captures. For example, "cbbFunctions34" matches the first cbbFunctions row with
 * %1 = 3 and %2 = 4, giving "Function of pin 4 of port 3"; "cbb17" inside a FrameSlave page gives
 * channel 17. The same name may appear under several scopes, such as edtIP, btnRead and btnClose.
 */
#include "help/ToolTipTable.h"

#include <iterator>

namespace {

// What the control does, the unit and the range. Texts of read-only fields say where their
// value comes from.
const ToolTipRow kRows[] = {
    // Connect dialog.
    {"FrmSplash", "edtIP",
     "IPv4 address of the master, for example 192.168.0.2 (the factory setting). This PC "
     "needs an address in the same subnet. The Down arrow key lists the last 8 addresses a "
     "master answered at."},
    {"FrmSplash", "btnConnect",
     "Registers this PC with the master over UDP (port 20000) and tries TCP (port 12345) at "
     "the same time; whichever answers first is used. The registration repeats every 3 s "
     "until the master answers."},
    {"FrmSplash", "btnOpenConfiguration",
     "Opens a configuration file and shows it without a master (offline)."},
    {"FrmSplash", "SpeedButton1", "Closes the dialog and ends the program."},
    {"FrmSplash", "btnFindMasters",
     "Lists the masters in an address range; double-click one to put its address in the IP "
     "field."},
    {"FindMastersDialog", "edtRange",
     "Addresses to search: a network such as 192.168.0.0/24 (/16 to /32), a range such as "
     "192.168.0.1-192.168.0.254 or 192.168.0.1-254, or one address. Only these addresses are "
     "asked."},
    {"FindMastersDialog", "btnScan",
     "Connects to TCP port 12345 of every address in the range and asks for the order number, "
     "many addresses at once. Nothing is registered with a master, so a master in use by "
     "someone else is not disturbed."},
    {"FindMastersDialog", "chkUdp",
     "For masters that do not answer on TCP port 12345: probes over UDP instead. This registers "
     "this PC with every master it reaches; such a master then answers here, and a PC that was "
     "using it over UDP must connect again."},
    {"FindMastersDialog", "btnStop", "Stops the search; the masters found so far stay listed."},
    {"FindMastersDialog", "tblMasters",
     "The masters found: address, order number, versions, MAC address and the network "
     "settings they report. Double-click one to use its address."},
    {"FindMastersDialog", "btnUse",
     "Puts the selected master's address in the connect dialog's IP field."},
    {"FindMastersDialog", "btnClose", "Closes the list; a search still running stops."},
    {"frmNetworkCard", "cbbNetworkCard",
     "The network adapter of this PC that is connected to the master."},
    {"frmNetworkCard", "btnOK", "Uses the chosen adapter."},

    // Main window: identity, block buttons and the tabs of the pages.
    {"frmMain", "edtOrderNo",
     "The master's order number as it reports it; it chooses the port pages and the picture."},
    {"frmMain", "edtHardwareVer", "The master's hardware revision as it reports it."},
    {"frmMain", "edtFirmwareVer", "The master's firmware revision as it reports it."},
    {"frmMain", "btnParameterRead",
     "Reads the port-function block of all eight ports from the master and shows it on the "
     "pages Functions, SafeState, CycleTime and ValidationMode."},
    {"frmMain", "btnParameterWrite",
     "Writes the values of the pages Functions, SafeState, CycleTime and ValidationMode, all "
     "eight ports, to the master in one block."},
    {"frmMain", "tsFunctions",
     "Function of pin 4 and pin 2 of each port; the Slave button opens the port's device."},
    {"frmMain", "tsSafeState", "Value each output takes when the fieldbus connection is lost."},
    {"frmMain", "tsCycleTime", "IO-Link cycle time of each port."},
    {"frmMain", "tsValidationMode",
     "Which IO-Link device each port accepts: any, a compatible one, or only the identical one."},
    {"frmMain", "tsMainAdvanced", "The master's network settings and MAC address."},

    // Main window: the port pages, one row per control kind; %1 is the port, %2 the pin.
    {"frmMain", R"(cbbFunctions([0-7])(4))",
     "Function of pin %2 of port %1: NO input (normally open), NC input (normally closed), "
     "output or, on IO-Link masters, IO-Link. The choices depend on the master's kind. "
     "Written with Write."},
    {"frmMain", R"(cbbFunctions([0-7])(2))",
     "Function of pin %2 of port %1: NO input (normally open), NC input (normally closed) or "
     "output. The choices depend on the master's kind. Written with Write."},
    {"frmMain", R"(btnSlavePort([0-7]))",
     "Opens the device dialog of port %1: the identity of the IO-Link device, its parameters "
     "and, for the maker's I/O modules, the channel setup."},
    {"frmMain", R"(cbbSafeState([0-7])([24]))",
     "Value of pin %2 of port %1, when it is an output, while the fieldbus connection is "
     "lost: 0, 1 or the last value. Written with Write."},
    {"frmMain", R"(cbbCycleTime([0-7]))",
     "IO-Link cycle time of port %1: automatic (the device's own), or 1.6 ms to 132.8 ms in "
     "steps of 1.6 ms. Written with Write."},
    {"frmMain", R"(cbbValidationMode([0-7]))",
     "Which device port %1 accepts: No validation (any), Compatible (the vendor ID and device "
     "ID below) or identical (also the serial number). Written with Write."},
    {"frmMain", R"(edtValidationVendorID([0-7]))",
     "Vendor ID the device on port %1 must have: 4 hexadecimal digits (0000 to FFFF)."},
    {"frmMain", R"(edtValidationDeviceID([0-7]))",
     "Device ID the device on port %1 must have: 6 hexadecimal digits (000000 to FFFFFF)."},
    {"frmMain", R"(edtValidationSerialNumber([0-7]))",
     "Serial number the device on port %1 must have (mode identical): up to 16 characters."},

    // Page MainAdvanced: network and MAC.
    {"NetworkMacPage", "edtIP",
     "The master's IPv4 address: four numbers 0 to 255 separated by dots. Read fills it; "
     "Write sends it. The master uses it after its restart."},
    {"NetworkMacPage", "edtMask", "The master's subnet mask, for example 255.255.255.0."},
    {"NetworkMacPage", "edtGateway",
     "The master's default gateway: four numbers 0 to 255 separated by dots."},
    {"NetworkMacPage", "btnReadNetwork", "Reads the master's IP address, subnet mask and gateway."},
    {"NetworkMacPage", "btnWriteNetwork",
     "Writes the IP address, subnet mask and gateway to the master. The tool keeps talking to "
     "the address it connected to."},
    {"NetworkMacPage", "edtMac",
     "The master's MAC address: six pairs of hexadecimal digits separated by colons."},
    {"NetworkMacPage", "btnReadMAC", "Reads the master's MAC address."},
    {"NetworkMacPage", "btnWriteMAC",
     "Writes the MAC address to the master (service function). Ctrl+click on the example "
     "below hides this button again."},
    {"NetworkMacPage", "lblMACLabel",
     "The form of a MAC address. Service: Ctrl+click asks for the unlock password and then "
     "shows the MAC Write button; Ctrl+click again hides it."},

    // Password dialog.
    {"frmPassword", "edtPwd",
     "The unlock password of the MAC write, as set with vyrk-set-unlock-password; upper and "
     "lower case count."},
    {"frmPassword", "cxButton1",
     "Checks the password: the right one shows the MAC Write button, a wrong one closes the "
     "dialog without it."},

    // Device dialog: identity, manual ISDU access and its tabs.
    {"frmIOLinkSlave", "cxTabSheet1",
     "The device's identity and reading or writing any ISDU parameter by index."},
    {"frmIOLinkSlave", "cxTabSheet2",
     "Channel setup of the maker's digital I/O modules: NO input, NC input or output."},
    {"frmIOLinkSlave", "cxTabSheet3", "The device's parameters by name, from its IODD."},
    {"frmIOLinkSlave",
     R"(edt(?:VendorName|VendorText|ProductID|ProductName|ProductText|HardwareRev|SerialNumber|)"
     R"(FirmwareRev|AppSpecific))",
     "As the device on this port reports it."},
    {"frmIOLinkSlave", "cxmskdtIndex",
     "ISDU index of the parameter: 0 to 65535, decimal or hexadecimal with 0x or $ in front "
     "(0x40)."},
    {"frmIOLinkSlave", "cxmskdtSubIndex",
     "ISDU subindex: 0 to 255 (0 = the whole parameter), decimal or hexadecimal with 0x or $."},
    {"frmIOLinkSlave", "edtData",
     "Value to write, as hexadecimal bytes, for example 01 02 0A: 1 to 245 bytes. Read shows "
     "the value read here."},
    {"frmIOLinkSlave", "btnManualRead", "Reads the parameter at Index and Subindex."},
    {"frmIOLinkSlave", "btnManualWrite", "Writes Data to the parameter at Index and Subindex."},

    // Device dialog: the channel frames of the maker's modules, and the page's own buttons
    // under them.
    {"frmIOLinkSlave", "btnRead",
     "Reads the channel setup of the device (ISDU indexes 0x40 and 0x41)."},
    {"frmIOLinkSlave", "btnWrite", "Writes the channel setup shown here to the device."},
    {"FrameSlave*", "btnRead",
     "Reads the channel setup of the device (ISDU indexes 0x40 and 0x41)."},
    {"FrameSlave*", "btnWrite", "Writes the channel setup shown here to the device."},
    {"FrameSlave*", R"(cbb([0-9]|[12][0-9]|3[01]))",
     "Channel %1: NO input (normally open), NC input (normally closed) or output, as the module "
     "allows. Written with Write."},

    // Device dialog: the Parameters page.
    {"cxTabSheet3", "btnLoadIodd",
     "Loads the device's IODD (XML file or zip package) so that its parameters are shown by "
     "name; it is kept for the next time."},
    {"cxTabSheet3", "treeParameters",
     "The device's parameters. Double-click a value to change it; Write sends it."},
    {"cxTabSheet3", "btnReadAll", "Reads every parameter shown from the device."},
    {"cxTabSheet3", "btnReadOne", "Reads the selected parameter from the device."},
    {"cxTabSheet3", "btnWriteOne", "Writes the changed value of the selected parameter."},
    {"cxTabSheet3", "btnDeviceReset",
     "System command 0x80: the device restarts; its parameters are kept. Asks first."},
    {"cxTabSheet3", "btnApplicationReset",
     "System command 0x81: the device's application restarts. Asks first."},
    {"cxTabSheet3", "btnRestoreFactorySettings",
     "System command 0x82: every parameter goes back to the maker's default. Asks first."},
    {"cxTabSheet3", "btnBackToBox",
     "System command 0x83: the device goes back to its delivery state and stops communicating "
     "until its power is switched off and on. Asks first."},
    {"cxTabSheet3", "btnParamDownloadStore",
     "System command 0x05, sent at once: the device asks the master to store a copy of its "
     "parameters (data storage)."},

    // Configuration dialogs.
    {"CompareDialog", "btnCopy", "Copies the list of differences as text."},
    {"CompareDialog", "btnClose", "Closes the comparison."},
    {"ApplyConfirmDialog", "btnApply",
     "Writes the listed values to the master, one request at a time, network settings last."},
    {"ApplyConfirmDialog", "btnCancel", "Writes nothing."},
};

} // namespace

// Exposes the table as a pointer and a count, taken from std::size, so a row added to kRows is
// included without any other change. A text with %n needs a pattern with at least n captures;
// otherwise the placeholder stays literally in the tooltip. Rows with no placeholder, such as the
// read-only identity fields, may use non-capturing groups freely.
ToolTipRows toolTipRows()
{
    // Row order counts: ToolTips appends each row to its scope's list in array order and returns
    // the first row whose expression matches. A broader pattern placed before a narrower one in
    // the same scope would therefore hide it.
    return {kRows, int(std::size(kRows))};
}
