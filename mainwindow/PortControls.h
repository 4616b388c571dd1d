/*
 * Holds pointers to one port's widgets on the four port pages, in page order: function pins, safe
 * states, cycle time, then validation mode and IDs. The struct only points at the widgets and owns
 * none of them. forEach hands each member to f as an lvalue, so one pass can inspect or reset all
 * of them.
 */
#pragma once

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The 18 controls of one port on the four port pages; all null until a page builder runs.
struct PortControls
{
    QLabel* lblFunctions4 = nullptr;
    QComboBox* cbbFunctions4 = nullptr;
    QLabel* lblFunctions2 = nullptr;
    QComboBox* cbbFunctions2 = nullptr;
    QPushButton* btnSlavePort = nullptr;
    QLabel* lblSafeState4 = nullptr;
    QComboBox* cbbSafeState4 = nullptr;
    QLabel* lblSafeState2 = nullptr;
    QComboBox* cbbSafeState2 = nullptr;
    QLabel* lblCycleTime = nullptr;
    QComboBox* cbbCycleTime = nullptr;
    QComboBox* cbbValidationMode = nullptr;
    QLabel* lblValidationVendorID = nullptr;
    QLineEdit* edtValidationVendorID = nullptr;
    QLabel* lblValidationDeviceID = nullptr;
    QLineEdit* edtValidationDeviceID = nullptr;
    QLabel* lblValidationSerialNumber = nullptr;
    QLineEdit* edtValidationSerialNumber = nullptr;

    // Calls f(pointer&) for each of the 18 references.
    template <class F> void forEach(F&& f)
    {
        // Calls follow the declaration order; a new member must be added here as well, or forEach
        // callers will never see it.
        f(lblFunctions4);
        f(cbbFunctions4);
        f(lblFunctions2);
        f(cbbFunctions2);
        f(btnSlavePort);
        f(lblSafeState4);
        f(cbbSafeState4);
        f(lblSafeState2);
        f(cbbSafeState2);
        f(lblCycleTime);
        f(cbbCycleTime);
        f(cbbValidationMode);
        f(lblValidationVendorID);
        f(edtValidationVendorID);
        f(lblValidationDeviceID);
        f(edtValidationDeviceID);
        f(lblValidationSerialNumber);
        f(edtValidationSerialNumber);
    }
};
