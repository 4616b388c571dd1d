// Port pages of TfrmMain: value lists, the port-function block and the validation edits.

#include "mainwindow/TfrmMain.h"

#include "catalogue/Catalogue.h"
#include "link/uProtocoProcessing.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

#include <cstring>

namespace {

// Shorthand for the port count that each loop over portControls and each per-port child name runs
// to.
constexpr int kPorts = PortPageBuilder::kPortCount;

// Builds the object name that findChild looks up for a per-port control, e.g. prefix
// "cbbCycleTime" and port 3 give "cbbCycleTime3". A control not named this way is skipped by the
// callers.
QString portName(const char* prefix, int port)
{
    return QString::fromLatin1(prefix) + QString::number(port);
}

// A code without an item leaves the box without a selection.
void selectCode(QComboBox* box, int code)
{
    // Null boxes are ignored, so callers can pass a findChild result directly. For example, code 5
    // in a box of three items gives index -1 (blank), not a clamped item.
    if (box != nullptr)
        box->setCurrentIndex(code >= 0 && code < box->count() ? code : -1);
}

// Inverse of selectCode: the index is the code. A missing box or a box without a selection yields
// -1.
int selectedCode(const QComboBox* box)
{
    return box != nullptr ? box->currentIndex() : -1;
}

// True only for exactly the given number of characters, each accepted by IsHex. For example, "123"
// against four digits is false, and so is "12G4".
bool isCompleteHex(const QString& text, int digits)
{
    if (text.size() != digits)
        return false;
    for (const QChar ch : text) {
        if (!IsHex(ch))
            return false;
    }
    return true;
}

// Hex form of raw block bytes, as recorded in a commissioning entry's old, new and read-back
// values.
QString hexText(const QByteArray& bytes)
{
    return PortFunctionBlock::BytestoHexString(reinterpret_cast<const quint8*>(bytes.constData()),
                                               int(bytes.size()));
}

// The fields in which two blocks differ, in words ("port 3 cycle time"); the block as a whole
// when they differ only in bytes without a field.
QString blockDifference(const QByteArray& written, const QByteArray& read)
{
    // Both arrays are decoded by the same parser, so fields are compared rather than raw bytes.
    const auto parse = [](const QByteArray& bytes) {
        return PortFunctionBlock::fromBytes(reinterpret_cast<const quint8*>(bytes.constData()),
                                            int(bytes.size()));
    };
    const PortFunctionBlock a = parse(written);
    const PortFunctionBlock b = parse(read);
    // Names indexed by field number; sizing the array by FieldCount keeps the two in step.
    static const char* const kCodeNames[PortFunctionBlock::FieldCount] = {
        "pin 4 function", "pin 2 function", "pin 4 safe state", "pin 2 safe state"};
    QStringList fields;
    for (int n = 0; n < kPorts; ++n) {
        const auto add = [&](bool differs, const char* name) {
            if (differs)
                fields.append(QStringLiteral("port %1 %2").arg(n).arg(QLatin1String(name)));
        };
        for (int f = 0; f < PortFunctionBlock::FieldCount; ++f)
            add(a.codes[f][n] != b.codes[f][n], kCodeNames[f]);
        // Cycle time, validation mode and IDs exist only in blocks with entries, and the written
        // block decides whether they are compared.
        if (!a.hasEntries)
            continue;
        const PortFunctionBlock::PortEntry& x = a.entries[n];
        const PortFunctionBlock::PortEntry& y = b.entries[n];
        add(x.cycleTime != y.cycleTime, "cycle time");
        add(x.validationMode != y.validationMode, "validation mode");
        add(x.vendorId != y.vendorId, "vendor ID");
        add(x.deviceId != y.deviceId, "device ID");
        add(x.serialNumber != y.serialNumber, "serial number");
    }
    // Reached when every decoded field agrees but the bytes still differ.
    if (fields.isEmpty())
        return QStringLiteral("port-function block");
    // A whole block of differences would not fit the status line.
    constexpr int kNamed = 3;
    // For example, six differing fields give the first three names followed by "3 more".
    if (fields.size() > kNamed) {
        const qsizetype more = fields.size() - kNamed;
        fields = fields.mid(0, kNamed);
        fields.append(QStringLiteral("%1 more").arg(more));
    }
    return fields.join(QStringLiteral(", "));
}

// Appends one item per list entry in order, so an entry's position in the list is the index that
// selectCode and selectedCode treat as its code.
void fillNames(QComboBox* box, const TPortInfoList& list)
{
    if (box == nullptr)
        return;
    for (const TPortInfo& info : list)
        box->addItem(info.name);
}

} // namespace

// Refills the function boxes for the current master's Func, shows only the tabs that Func uses,
// and starts each function box on its first item.
void TfrmMain::BindValues()
{
    for (PortControls& port : portControls) {
        if (port.cbbFunctions4 != nullptr)
            port.cbbFunctions4->clear();
    }
    for (PortControls& port : portControls) {
        if (port.cbbFunctions2 != nullptr)
            port.cbbFunctions2->clear();
    }

    // When either pin list is missing for this Func, the boxes stay empty, and tab visibility and
    // slave buttons keep their previous state.
    const QString func = CurrentMasterStation().Func;
    const TPortInfoList* pin4 = Pin4ListForFunc(func);
    const TPortInfoList* pin2 = Pin2ListForFunc(func);
    if (pin4 != nullptr && pin2 != nullptr) {
        const bool ioLink = func == QLatin1String("IOLink");
        // The safe-state page is hidden only for "DI". The cycle-time and validation pages, and
        // the slave buttons, are shown only for IO-Link.
        const bool safeState = ioLink || func != QLatin1String("DI");
        pcContent->setTabVisible(pcContent->indexOf(tsFunctions), true);
        pcContent->setTabVisible(pcContent->indexOf(tsSafeState), safeState);
        pcContent->setTabVisible(pcContent->indexOf(tsCycleTime), ioLink);
        pcContent->setTabVisible(pcContent->indexOf(tsValidationMode), ioLink);

        for (PortControls& port : portControls)
            fillNames(port.cbbFunctions4, *pin4);
        for (PortControls& port : portControls)
            fillNames(port.cbbFunctions2, *pin2);
        if (ioLink) {
            // Cycle-time boxes are found by name, not through portControls, and are refilled only
            // for IO-Link. A null msCycleTimeInfoList leaves them empty.
            for (int n = 0; n < kPorts; ++n) {
                auto* box = findChild<QComboBox*>(portName("cbbCycleTime", n));
                if (box == nullptr)
                    continue;
                box->clear();
                if (msCycleTimeInfoList != nullptr) {
                    for (const TCycleTimeInfo& info : *msCycleTimeInfoList)
                        box->addItem(info.text);
                }
                box->setCurrentIndex(0);
            }
        }
        for (PortControls& port : portControls) {
            if (port.btnSlavePort != nullptr)
                port.btnSlavePort->setVisible(ioLink);
        }
    }

    // Runs even when no lists were found, so each function box is reset instead of keeping a
    // selection from before the clear.
    for (PortControls& port : portControls) {
        if (port.cbbFunctions4 != nullptr)
            port.cbbFunctions4->setCurrentIndex(0);
    }
    for (PortControls& port : portControls) {
        if (port.cbbFunctions2 != nullptr)
            port.cbbFunctions2->setCurrentIndex(0);
    }
}

// Asks the master for the port-function block with resending off (answer awaited only). The answer
// arrives through doReadPortFunctionMessage. Panel 2 is cleared so an old result is not mistaken
// for this one.
void TfrmMain::btnParameterReadClick()
{
    if (!hasPortControls())
        return;
    setStatusText(2, QString());
    quint8 request[16] = {};
    const int n = MakeReadPortFunctionParametersFrame(request);
    sendRequest(request, n, false);
}

void TfrmMain::doReadPortFunctionMessage(qintptr lParam)
{
    // While a file is shown its pages are the file's; a master is shown from its order number.
    if (!hasPortControls() || m_showingFile)
        return;
    // lParam is the answer's length. It is clamped to 0..kMaxLength so the copy cannot run past
    // raw; for example, -1 gives an empty block.
    const int len = int(qBound(qintptr(0), lParam, qintptr(PortFunctionBlock::kMaxLength)));
    quint8 raw[PortFunctionBlock::kMaxLength] = {};
    {
        // The shared buffer is copied under curMasterCS, so decoding works on a snapshot and the
        // lock is held only for the copy.
        std::lock_guard lock(curMasterCS);
        std::memcpy(raw, curMasterPortFunctionBuf, std::size_t(len));
    }
    const PortFunctionBlock block = PortFunctionBlock::fromBytes(raw, len);
    // Kept as the old value recorded for the next block write.
    m_blockLastRead = QByteArray(reinterpret_cast<const char*>(raw), len);
    // A read that follows a verifying write's acknowledgement is that write's read-back. It is
    // compared and recorded before the pages show it.
    if (m_blockWrite == BlockWrite::ReadingBack)
        compareBlockReadBack(m_blockLastRead);
    showPortFunctionBlock(block);
    // The master counts as identified only once its block has been read, which is what
    // isMasterIdentified reports.
    setMasterIdentified(true);
    // The ports are read once identification is done, only when the user asked for it.
    if (m_identifying) {
        m_identifying = false;
        refreshPortStatus();
    }
}

// Codes select by index. Cycle time, validation mode and IDs are set only when the block carries
// entries; otherwise those controls keep what they show.
void TfrmMain::showPortFunctionBlock(const PortFunctionBlock& block)
{
    for (int n = 0; n < kPorts; ++n) {
        const PortControls& c = portControls[n];
        selectCode(c.cbbFunctions4, block.codes[PortFunctionBlock::Pin4Function][n]);
        selectCode(c.cbbFunctions2, block.codes[PortFunctionBlock::Pin2Function][n]);
        selectCode(c.cbbSafeState4, block.codes[PortFunctionBlock::Pin4SafeState][n]);
        selectCode(c.cbbSafeState2, block.codes[PortFunctionBlock::Pin2SafeState][n]);
    }
    if (!block.hasEntries)
        return;
    for (int n = 0; n < kPorts; ++n) {
        const PortFunctionBlock::PortEntry& entry = block.entries[n];
        auto* cycle = findChild<QComboBox*>(portName("cbbCycleTime", n));
        // A cycle time without a matching list entry, or with an index beyond the box's items,
        // leaves the box unchanged instead of blanking it.
        const int cycleIndex = FindCycleTimeIndex(entry.cycleTime);
        if (cycle != nullptr && cycleIndex >= 0 && cycleIndex < cycle->count())
            cycle->setCurrentIndex(cycleIndex);
        selectCode(findChild<QComboBox*>(portName("cbbValidationMode", n)), entry.validationMode);
        if (auto* edit = findChild<QLineEdit*>(portName("edtValidationVendorID", n)))
            edit->setText(entry.vendorId);
        if (auto* edit = findChild<QLineEdit*>(portName("edtValidationDeviceID", n)))
            edit->setText(entry.deviceId);
        if (auto* edit = findChild<QLineEdit*>(portName("edtValidationSerialNumber", n)))
            edit->setText(entry.serialNumber);
    }
}

// Builds a block from the pages and sends it. IDs and serial numbers are checked first, so nothing
// leaves with a short ID or a serial that cannot be encoded.
void TfrmMain::btnParameterWriteClick()
{
    if (!hasPortControls())
        return;
    setStatusText(2, QString());
    const bool ioLink = CurrentMasterStation().Func == QLatin1String("IOLink");
    if (ioLink && !requireCompleteValidationIds())
        return;
    PortFunctionBlock block;
    for (int n = 0; n < kPorts; ++n) {
        const PortControls& c = portControls[n];
        block.codes[PortFunctionBlock::Pin4Function][n] = selectedCode(c.cbbFunctions4);
        block.codes[PortFunctionBlock::Pin2Function][n] = selectedCode(c.cbbFunctions2);
        block.codes[PortFunctionBlock::Pin4SafeState][n] = selectedCode(c.cbbSafeState4);
        block.codes[PortFunctionBlock::Pin2SafeState][n] = selectedCode(c.cbbSafeState2);
    }
    // Only IO-Link masters get per-port entries. For any other Func, the block carries the four
    // code fields alone.
    block.hasEntries = ioLink;
    if (block.hasEntries) {
        for (int n = 0; n < kPorts; ++n) {
            PortFunctionBlock::PortEntry& entry = block.entries[n];
            // The cycle time stored is the data at the selected index. With no selection,
            // CycleTimeDataAt receives -1.
            entry.cycleTime =
                CycleTimeDataAt(selectedCode(findChild<QComboBox*>(portName("cbbCycleTime", n))));
            entry.validationMode =
                selectedCode(findChild<QComboBox*>(portName("cbbValidationMode", n)));
            if (auto* edit = findChild<QLineEdit*>(portName("edtValidationVendorID", n)))
                entry.vendorId = edit->text();
            if (auto* edit = findChild<QLineEdit*>(portName("edtValidationDeviceID", n)))
                entry.deviceId = edit->text();
            if (auto* edit = findChild<QLineEdit*>(portName("edtValidationSerialNumber", n))) {
                entry.serialNumber = edit->text();
                // Never a substitute character in place of what was typed.
                QByteArray bytes;
                // If the typed serial cannot be encoded into the field's bytes, the user is taken
                // to that edit and nothing is sent.
                if (!PortFunctionBlock::serialBytes(entry.serialNumber, &bytes)) {
                    QMessageBox::information(
                        this, QGuiApplication::applicationDisplayName(),
                        QStringLiteral("The serial number of port %1 cannot be written as "
                                       "typed: a master keeps 16 bytes, one for each Western "
                                       "European (Windows-1252) character and 2 to 4 for any "
                                       "other character.")
                            .arg(n));
                    pcContent->setCurrentWidget(tsValidationMode);
                    edit->setFocus();
                    return;
                }
            }
        }
    }
    const QByteArray bytes = block.toBytes();
    quint8 request[PortFunctionBlock::kMaxLength + 16] = {};
    const int n = MakeWritePortFunctionParametersFrame(
        request, reinterpret_cast<const quint8*>(bytes.constData()), quint32(bytes.size()));
    // An earlier write whose acknowledgement never came is settled before this one.
    if (m_blockWrite == BlockWrite::Awaiting)
        finishBlockWrite(CommissioningEntry::Acknowledgement::NotAcknowledged);
    else if (m_blockWrite == BlockWrite::ReadingBack)
        finishBlockWrite(CommissioningEntry::Acknowledgement::Acknowledged,
                         CommissioningEntry::ReadBack::Failed);
    // The entry is captured before sending. The old value is the last block read (empty before any
    // read); the new value is the block being written.
    m_blockEntry = windowWriteEntry(-1, QStringLiteral("port-function block"));
    m_blockEntry.oldValue = hexText(m_blockLastRead);
    m_blockEntry.newValue = hexText(bytes);
    m_blockWritten = bytes;
    // Awaiting is set before the send so that a failed send can settle the write through
    // finishBlockWrite, which ignores None.
    m_blockWrite = BlockWrite::Awaiting;
    // A request that did not leave is recorded at once as NotSent.
    if (!sendRequest(request, n, false))
        finishBlockWrite(CommissioningEntry::Acknowledgement::NotSent);
}

// Settles the pending write once. The state returns to None before the recorder runs, so a second
// call records nothing.
void TfrmMain::finishBlockWrite(CommissioningEntry::Acknowledgement acknowledgement,
                                CommissioningEntry::ReadBack readBack, const QString& readBackValue)
{
    if (m_blockWrite == BlockWrite::None)
        return;
    m_blockWrite = BlockWrite::None;
    // A copy is recorded; m_blockEntry keeps its values until the next write replaces them.
    CommissioningEntry entry = m_blockEntry;
    entry.acknowledgement = acknowledgement;
    entry.readBack = readBack;
    entry.readBackValue = readBackValue;
    if (m_recorder)
        m_recorder(entry);
}

// Runs when the write is acknowledged. Without verification, the entry closes as Acknowledged.
// With verification, the block is read again and the answer is compared in
// doReadPortFunctionMessage.
void TfrmMain::blockWriteAcknowledged()
{
    if (m_blockWrite != BlockWrite::Awaiting)
        return;
    if (!m_verifyWrites) {
        finishBlockWrite(CommissioningEntry::Acknowledgement::Acknowledged);
        return;
    }
    // ReadingBack is set before the read, so its answer is routed to compareBlockReadBack.
    m_blockWrite = BlockWrite::ReadingBack;
    quint8 request[16] = {};
    const int n = MakeReadPortFunctionParametersFrame(request);
    if (!sendRequest(request, n, false))
        finishBlockWrite(CommissioningEntry::Acknowledgement::Acknowledged,
                         CommissioningEntry::ReadBack::NotSent);
}

// Compares byte for byte with what was written. A match shows the verified text in panel 2; a
// mismatch names up to three differing fields.
void TfrmMain::compareBlockReadBack(const QByteArray& read)
{
    if (read == m_blockWritten) {
        setStatusText(2, verifiedText(QStringLiteral("Write successed!")));
        finishBlockWrite(CommissioningEntry::Acknowledgement::Acknowledged,
                         CommissioningEntry::ReadBack::Matched, hexText(read));
        return;
    }
    setStatusText(2, readBackDiffersText(blockDifference(m_blockWritten, read)));
    finishBlockWrite(CommissioningEntry::Acknowledgement::Acknowledged,
                     CommissioningEntry::ReadBack::Mismatch, hexText(read));
}

// Checks ports in order and stops at the first incomplete ID, so each click shows at most one
// message.
bool TfrmMain::requireCompleteValidationIds()
{
    struct IdField
    {
        const char* prefix;
        const char* name;
        int digits;
        const char* count;
        const char* example;
    };
    static constexpr IdField kIdFields[] = {
        {"edtValidationVendorID", "vendor ID", PortFunctionBlock::kVendorIdDigits, "four", "1234"},
        {"edtValidationDeviceID", "device ID", PortFunctionBlock::kDeviceIdDigits, "six", "00ABCD"},
    };
    for (int n = 0; n < kPorts; ++n) {
        // "Compatible" and "identical" have the master check the device against both IDs.
        const int mode = selectedCode(findChild<QComboBox*>(portName("cbbValidationMode", n)));
        // Any other mode, including -1 for no selection, needs no IDs.
        if (mode != 1 && mode != 2)
            continue;
        for (const IdField& field : kIdFields) {
            auto* edit = findChild<QLineEdit*>(portName(field.prefix, n));
            // A missing edit passes. For example, vendor "123" has three of four digits and fails.
            if (edit == nullptr || isCompleteHex(edit->text(), field.digits))
                continue;
            // A short ID would go out padded with zero bytes: a device nobody named.
            QMessageBox::information(
                this, QGuiApplication::applicationDisplayName(),
                QStringLiteral("The %1 of port %2 is not complete. Please enter %3 hexadecimal "
                               "digits, for example %4.")
                    .arg(QLatin1String(field.name))
                    .arg(n)
                    .arg(QLatin1String(field.count), QLatin1String(field.example)));
            pcContent->setCurrentWidget(tsValidationMode);
            edit->setFocus();
            return false;
        }
    }
    return true;
}

// Reports success in panel 2 without touching the block-write state.
void TfrmMain::doWriteMessage()
{
    setStatusText(2, QStringLiteral("Write successed!"));
}

// Index 0 locks all three edits, 1 opens the vendor and device IDs, and 2 also opens the serial.
// Any other index, including -1, leaves the edits as they are.
void TfrmMain::applyValidationMode(int port)
{
    const auto* mode = findChild<QComboBox*>(portName("cbbValidationMode", port));
    if (mode == nullptr)
        return;
    bool vendorEditable = false;
    bool serialEditable = false;
    switch (mode->currentIndex()) {
    case 0:
        break;
    case 1:
        vendorEditable = true;
        break;
    case 2:
        vendorEditable = true;
        serialEditable = true;
        break;
    default:
        return;
    }
    if (auto* edit = findChild<QLineEdit*>(portName("edtValidationVendorID", port)))
        edit->setReadOnly(!vendorEditable);
    if (auto* edit = findChild<QLineEdit*>(portName("edtValidationDeviceID", port)))
        edit->setReadOnly(!vendorEditable);
    if (auto* edit = findChild<QLineEdit*>(portName("edtValidationSerialNumber", port)))
        edit->setReadOnly(!serialEditable);
}

// Each handler serves one port's validation-mode box; the digit in its name is the port passed on.
void TfrmMain::cbbValidationMode0PropertiesChange()
{
    applyValidationMode(0);
}
void TfrmMain::cbbValidationMode1PropertiesChange()
{
    applyValidationMode(1);
}
void TfrmMain::cbbValidationMode2PropertiesChange()
{
    applyValidationMode(2);
}
void TfrmMain::cbbValidationMode3PropertiesChange()
{
    applyValidationMode(3);
}
void TfrmMain::cbbValidationMode4PropertiesChange()
{
    applyValidationMode(4);
}
void TfrmMain::cbbValidationMode5PropertiesChange()
{
    applyValidationMode(5);
}
void TfrmMain::cbbValidationMode6PropertiesChange()
{
    applyValidationMode(6);
}
void TfrmMain::cbbValidationMode7PropertiesChange()
{
    applyValidationMode(7);
}

bool TfrmMain::edtValidationLimitHexStringKeyPress(QKeyEvent* key)
{
    // Shortcuts carry their letter on some platforms (Ctrl+X as "x"); they are the edit's.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    // Only plain Ctrl or Ctrl+Shift skip the filter. Keypad Ctrl counts as plain Ctrl, while Alt
    // or Ctrl+Alt combinations are still filtered.
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    // Backspace, Delete, Tab, Return and Escape carry a control character or none.
    for (const QChar ch : key->text()) {
        // A single printable character that is not hex rejects the whole key. Empty text, as with
        // arrow keys, passes.
        if (ch.category() != QChar::Other_Control && !IsHex(ch))
            return true;
    }
    return false;
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the edits registered in m_hexEdits are filtered, and returning true
    // swallows the key. All other events take the default path.
    if (event->type() == QEvent::KeyPress && m_hexEdits.contains(watched))
        return edtValidationLimitHexStringKeyPress(static_cast<QKeyEvent*>(event));
    return QMainWindow::eventFilter(watched, event);
}
