#pragma once

#include "mainwindow/PortControls.h"

#include <array>
#include <functional>

class QTabWidget;
class QWidget;

// Where the port cells go: alternating puts even ports left and odd ports right; split puts
// ports 0-3 left and 4-7 right. Either way the cells follow the connectors in the picture.
enum class PortLayout
{
    Alternating,
    Split
};

// Creates the 144 per-port controls on the four port pages, named so that they can be found
// by name, and places them in the grid of the chosen layout.
class PortPageBuilder
{
public:
    static constexpr int kPortCount = 8;

    struct Pages
    {
        QTabWidget* pcContent = nullptr;
        QWidget* tsFunctions = nullptr;
        QWidget* tsSafeState = nullptr;
        QWidget* tsCycleTime = nullptr;
        QWidget* tsValidationMode = nullptr;
    };

    // Called with the port number. The validation-mode handler is connected before the
    // initial selection, so it runs for it.
    struct Handlers
    {
        std::function<void(int)> validationModeChanged;
        std::function<void(int)> slavePortClicked;
    };

    PortPageBuilder(const Pages& pages, Handlers handlers);

    void build(PortLayout layout, std::array<PortControls, kPortCount>* ports) const;

private:
    void buildPort(PortLayout layout, int port, PortControls* c) const;

    Pages m_pages;
    Handlers m_handlers;
};
