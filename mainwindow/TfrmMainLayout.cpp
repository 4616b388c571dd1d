// Port pages of TfrmMain: the layout chosen by the order number and the page builders.

#include "mainwindow/TfrmMain.h"

#include "catalogue/Catalogue.h"
#include "link/LinkState.h"
#include "mainwindow/HexPasteFilter.h"

#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <future>

namespace {

// A row ties an exact order number to the member that builds its pages and to the resource name of
// its device picture.
struct LayoutRow
{
    const char* orderNo;
    void (TfrmMain::*builder)();
    const char* picture;
};

// First match wins.
const LayoutRow kLayoutTable[] = {
    {"QMPL10", &TfrmMain::CreateProfinetIO2019, "PROFINETIO2019"},
    {"QMPI10", &TfrmMain::CreateProfinet2019, "PROFINET2019"},
    {"QMPO10", &TfrmMain::CreateProfinet2019, "PROFINET2019"},
    {"QMPX10", &TfrmMain::CreateProfinet2019, "PROFINET2019"},
    {"QMEL10", &TfrmMain::CreateEIPIO2019, "EIPIO2019"},
    {"QMEI10", &TfrmMain::CreateEIP2019, "EIP2019"},
    {"QMEO10", &TfrmMain::CreateEIP2019, "EIP2019"},
    {"QMEX10", &TfrmMain::CreateEIP2019, "EIP2019"},
    {"QMCL10", &TfrmMain::CreateCCIEIO2019, "CCIEIO2019"},
    {"QMCI10", &TfrmMain::CreateCCIE2019, "CCIE2019"},
    {"QMCO10", &TfrmMain::CreateCCIE2019, "CCIE2019"},
    {"QMCX10", &TfrmMain::CreateCCIE2019, "CCIE2019"},
    {"QMCX30", &TfrmMain::CreateCCIE2019, "CCIE2019"},
    {"QMTL10", &TfrmMain::CreateECATIO2019, "ECATIO2019"},
    {"QMTI10", &TfrmMain::CreateECAT2019, "ECAT2019"},
    {"QMTO10", &TfrmMain::CreateECAT2019, "ECAT2019"},
    {"QMTX10", &TfrmMain::CreateECAT2019, "ECAT2019"},
    {"QMML10", &TfrmMain::CreateProfinetIO2019, "QMMLPIC"},
    {"QMML30", &TfrmMain::CreateProfinetIO2019, "QMMLPIC"},
};

// Every device picture is shown at this size; decodeDevicePicture scales any other size to it.
constexpr int kDevicePictureWidth = 217;
constexpr int kDevicePictureHeight = 594;

} // namespace

// An order number with no row builds no pages and no picture, yet it is still stored in
// m_layoutOrderNo and the slave list, edit filters, selection and binding steps still run.
void TfrmMain::LoadMasterStationConf(const QString& ProductID)
{
    m_layoutOrderNo = ProductID;
    for (const LayoutRow& row : kLayoutTable) {
        if (ProductID != QLatin1String(row.orderNo))
            continue;
        // The picture is decoded on another thread while the pages are built.
        const QString picture = QString::fromLatin1(row.picture);
        // decodeDevicePicture is a static member that works only on a QImage, so it can run on
        // another thread while the builder creates widgets on this one.
        std::future<QImage> decoded =
            std::async(std::launch::async, &TfrmMain::decodeDevicePicture, picture);
        (this->*row.builder)();
        // get() waits for the decode; the image becomes a pixmap only here, on the GUI thread.
        showDevicePicture(picture, decoded.get());
        break;
    }

    CreateSlaveStationInfoList();
    for (int port = 0; port < PortPageBuilder::kPortCount; ++port) {
        for (const char* prefix : {"edtValidationVendorID", "edtValidationDeviceID"}) {
            // Port 3 looks up "edtValidationVendorID3" and "edtValidationDeviceID3"; edits a
            // layout did not create are skipped.
            auto* edit = findChild<QLineEdit*>(QString::fromLatin1(prefix) + QString::number(port));
            if (edit == nullptr)
                continue;
            // FreeMasterGUI removes each edit from m_hexEdits before deleting it, so the set never
            // holds a deleted widget.
            m_hexEdits.insert(edit);
            edit->installEventFilter(this);
            // One paste filter is created on first need and shared by every edit it watches.
            if (m_hexPaste == nullptr)
                m_hexPaste = new HexPasteFilter(this);
            m_hexPaste->watch(edit);
        }
    }
    SelectMasterStation(ProductID);
    BindValues();
}

bool TfrmMain::hasLayout(const QString& orderNo)
{
    // The same exact, case-sensitive match as LoadMasterStationConf, so true means a builder row
    // will be found there.
    for (const LayoutRow& row : kLayoutTable) {
        if (orderNo == QLatin1String(row.orderNo))
            return true;
    }
    return false;
}

QImage TfrmMain::decodeDevicePicture(const QString& name)
{
    // Named format: the resources carry no suffix, and probing would load every image plugin.
    const QImage picture = QImageReader(QStringLiteral(":/") + name, "JPG").read();
    // A null image is returned as it is, and an image already 217×594 is not scaled; any other
    // size is stretched to that size without keeping its aspect ratio, so 434×1188 is halved.
    if (picture.isNull() || picture.size() == QSize(kDevicePictureWidth, kDevicePictureHeight))
        return picture;
    return picture.scaled(kDevicePictureWidth, kDevicePictureHeight, Qt::IgnoreAspectRatio,
                          Qt::SmoothTransformation);
}

void TfrmMain::showDevicePicture(const QString& name, const QImage& picture)
{
    // The name is stored even when decoding failed; the previous pixmap then stays on screen.
    strDevicePicture = name;
    if (!picture.isNull())
        imgDevice->setPixmap(QPixmap::fromImage(picture));
}

void TfrmMain::InitMasterGUI()
{
    // Only nulls every port entry and deletes no widgets; FreeMasterGUI is the path that deletes
    // them.
    portControls.fill(PortControls{});
}

void TfrmMain::FreeMasterGUI()
{
    for (PortControls& port : portControls) {
        // Each pointer is nulled before its widget is deleted, so no entry is left pointing at a
        // deleted control.
        port.forEach([this](auto*& control) {
            QWidget* widget = control;
            control = nullptr;
            if (widget == nullptr)
                return;
            m_hexEdits.remove(widget);
            delete widget;
        });
    }
    // The status marks are deleted too; buildPortPages creates new ones through
    // createPortStatusMarks.
    for (QLabel*& mark : lblPortStatus) {
        delete mark;
        mark = nullptr;
    }
}

void TfrmMain::buildPortPages(PortLayout layout)
{
    // Names are unique in the window: the pages are built once unless torn down first.
    if (hasPortControls())
        return;
    // The builder reports a port by its index; these handlers turn that index into the matching
    // per-port member.
    PortPageBuilder::Handlers handlers;
    handlers.validationModeChanged = [this](int port) { validationModeChanged(port); };
    handlers.slavePortClicked = [this](int port) { slavePortClicked(port); };
    const PortPageBuilder builder(
        {pcContent, tsFunctions, tsSafeState, tsCycleTime, tsValidationMode}, std::move(handlers));
    builder.build(layout, &portControls);
    createPortStatusMarks();
}

void TfrmMain::validationModeChanged(int port)
{
    using Handler = void (TfrmMain::*)();
    static const std::array<Handler, PortPageBuilder::kPortCount> handlers = {
        &TfrmMain::cbbValidationMode0PropertiesChange,
        &TfrmMain::cbbValidationMode1PropertiesChange,
        &TfrmMain::cbbValidationMode2PropertiesChange,
        &TfrmMain::cbbValidationMode3PropertiesChange,
        &TfrmMain::cbbValidationMode4PropertiesChange,
        &TfrmMain::cbbValidationMode5PropertiesChange,
        &TfrmMain::cbbValidationMode6PropertiesChange,
        &TfrmMain::cbbValidationMode7PropertiesChange,
    };
    // An index outside the table is ignored; port 2 calls cbbValidationMode2PropertiesChange.
    if (port >= 0 && port < int(handlers.size()))
        (this->*handlers[std::size_t(port)])();
}

void TfrmMain::slavePortClicked(int port)
{
    using Handler = void (TfrmMain::*)();
    static const std::array<Handler, PortPageBuilder::kPortCount> handlers = {
        &TfrmMain::btnSlavePort0Click, &TfrmMain::btnSlavePort1Click, &TfrmMain::btnSlavePort2Click,
        &TfrmMain::btnSlavePort3Click, &TfrmMain::btnSlavePort4Click, &TfrmMain::btnSlavePort5Click,
        &TfrmMain::btnSlavePort6Click, &TfrmMain::btnSlavePort7Click,
    };
    // Same dispatch as validationModeChanged: port 5 calls btnSlavePort5Click, and an index out of
    // range does nothing.
    if (port >= 0 && port < int(handlers.size()))
        (this->*handlers[std::size_t(port)])();
}

// The builders differ only in the layout they pass: both EIP builders pass Split, and all the
// others pass Alternating.
void TfrmMain::CreateProfinetIO2019()
{
    buildPortPages(PortLayout::Alternating);
}
void TfrmMain::CreateProfinet2019()
{
    buildPortPages(PortLayout::Alternating);
}
void TfrmMain::CreateEIPIO2019()
{
    buildPortPages(PortLayout::Split);
}
void TfrmMain::CreateEIP2019()
{
    buildPortPages(PortLayout::Split);
}
void TfrmMain::CreateCCIEIO2019()
{
    buildPortPages(PortLayout::Alternating);
}
void TfrmMain::CreateCCIE2019()
{
    buildPortPages(PortLayout::Alternating);
}
void TfrmMain::CreateECATIO2019()
{
    buildPortPages(PortLayout::Alternating);
}
void TfrmMain::CreateECAT2019()
{
    buildPortPages(PortLayout::Alternating);
}
