/*
 * Builds a fixed-size main window with menus, a status bar, a five-tab widget, read-only identity
 * fields, a logo and a picture label. fillPages then adds per-port controls and fills their lists
 * from the master station, pin and cycle-time tables. The constructor initialises those tables,
 * and the destructor releases them in reverse order once the window is gone. fillPages must follow
 * construction, since it uses the tabs, pages and fields made there.
 */
#include "bench/IdentificationFloor.h"

#include "catalogue/Catalogue.h"
#include "mainwindow/PortPageBuilder.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

IdentificationFloor::IdentificationFloor() : m_window(std::make_unique<QMainWindow>())
{
    InitMasterStationInfo();
    InitCycleTimeInfoList();
    InitMasterStationPinInfo();
    QMainWindow* w = m_window.get();
    w->setObjectName(QStringLiteral("IdentificationFloor"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(13);
    w->setFont(tahoma);
    w->setFixedSize(935, 666);
    for (const char* title : {"&File", "&Settings", "&Help"})
        w->menuBar()->addMenu(QString::fromLatin1(title));
    auto* status = new QStatusBar(w);
    status->setFixedHeight(20);
    status->setSizeGripEnabled(false);
    for (const char* text : {"Connected", "read successed!", ""})
        status->addWidget(new QLabel(QString::fromLatin1(text), status));
    w->setStatusBar(status);

    auto* client = new QWidget(w);
    w->setCentralWidget(client);
    m_tabs = new QTabWidget(client);
    m_tabs->setGeometry(8, 0, 919, 649);
    int i = 0;
    // Only the first four of these pages are handed to PortPageBuilder in fillPages.
    for (const char* caption :
         {"Functions", "SafeState", "CycleTime", "ValidationMode", "MainAdvanced"}) {
        m_pages[i] = new QWidget;
        m_tabs->addTab(m_pages[i++], QString::fromLatin1(caption));
    }
    auto* top = new QWidget(client);
    top->setGeometry(8, 30, 916, 230);
    i = 0;
    // Rows are 30 px apart: labels at y 43, 73 and 103, and the fields 4 px higher at 39, 69 and
    // 99.
    for (const char* caption : {"OrderNo:", "HardwareRev:", "FirmwareRev:"}) {
        (new QLabel(QString::fromLatin1(caption), top))->move(40, 43 + 30 * i);
        m_identity[i] = new QLineEdit(top);
        m_identity[i]->setReadOnly(true);
        m_identity[i]->setGeometry(141, 39 + 30 * i, 121, m_identity[i]->sizeHint().height());
        ++i;
    }
    auto* logo = new QLabel(top);
    logo->setGeometry(581, 30, 310, 125);
    logo->setAlignment(Qt::AlignCenter);
    // Scaled to fit 310 x 125 with the aspect ratio kept; a missing resource gives a null pixmap
    // and an empty label.
    logo->setPixmap(QPixmap(QStringLiteral(":/LOGO"), "PNG")
                        .scaled(310, 125, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    (new QPushButton(QStringLiteral("Read"), top))->setGeometry(751, 190, 64, 25);
    (new QPushButton(QStringLiteral("Write"), top))->setGeometry(832, 190, 62, 25);
    m_picture = new QLabel(client);
    m_picture->setGeometry(351, 28, 217, 594);
}

IdentificationFloor::~IdentificationFloor()
{
    // The window is destroyed before the tables are released, the reverse of the constructor's
    // order.
    m_window.reset();
    UnInitMasterStationPinInfo();
    UnInitCycleTimeInfoList();
    UnInitMasterStationInfo();
}

void IdentificationFloor::fillPages()
{
    // Value-initialised, so every pointer starts null until build fills each port's controls.
    std::array<PortControls, PortPageBuilder::kPortCount> ports{};
    PortPageBuilder({m_tabs, m_pages[0], m_pages[1], m_pages[2], m_pages[3]}, {})
        .build(PortLayout::Alternating, &ports);
    m_picture->setPixmap(QPixmap(QStringLiteral(":/PROFINETIO2019"), "JPG"));
    // The chosen station's functions decide which pin 4 and pin 2 lists fill the port boxes; a
    // null list leaves its box empty.
    SelectMasterStation(QStringLiteral("QMPL10"));
    const QString func = CurrentMasterStation().Func;
    const TPortInfoList* pin4 = Pin4ListForFunc(func);
    const TPortInfoList* pin2 = Pin2ListForFunc(func);
    for (PortControls& c : ports) {
        for (const auto& [box, list] :
             {std::pair{c.cbbFunctions4, pin4}, {c.cbbFunctions2, pin2}}) {
            if (list == nullptr)
                continue;
            for (const TPortInfo& info : *list)
                box->addItem(info.name);
            box->setCurrentIndex(0);
        }
        // Every port gets the same cycle-time choices; a null list leaves those boxes empty.
        if (msCycleTimeInfoList != nullptr) {
            for (const TCycleTimeInfo& info : *msCycleTimeInfoList)
                c.cbbCycleTime->addItem(info.text);
            c.cbbCycleTime->setCurrentIndex(0);
        }
    }
    m_identity[0]->setText(QStringLiteral("QMPL10"));
    m_identity[1]->setText(QStringLiteral("HW V1.0"));
    m_identity[2]->setText(QStringLiteral("FW V2.31.7"));
}
