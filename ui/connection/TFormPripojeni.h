#pragma once

#include "core/InterfaceKinds.h"
#include "core/TData.h"
#include "module/BusScan.h"
#include "module/InterfaceDevice.h"
#include "ui/connection/TBusSearch.h"

#include <QDialog>

#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Chooses the interface and its parameters, starts the link and identifies the module.
// Only a start that succeeds completely stores the new connection in Data.
class TFormPripojeni : public QDialog {
    Q_OBJECT

public:
    explicit TFormPripojeni(QWidget *parent = nullptr);

    TData *Data = nullptr; // not owned

    QLabel *Label5;
    QComboBox *ComboBox2; // interface kind
    QLabel *Label3;
    QLineEdit *Edit2;
    QComboBox *ComboBox4; // channel of the multi-port card
    QLabel *Label6;
    QLineEdit *Edit3;
    QComboBox *ComboBox3; // parity
    QLabel *Label7;
    QLineEdit *Edit4;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QLabel *Label1;
    QLineEdit *Edit1; // module address
    QLabel *Label2;
    QComboBox *ComboBox1; // speed
    QLabel *Label4;
    QLabel *Panel1; // status field
    QPushButton *Button1;
    QPushButton *Button2;
    // Beside the form: the serial device of the kind's port, card or channel, why it would not
    // open, and the link's diagnostics.
    QPushButton *DeviceButton;
    QLabel *DeviceHint;
    QPushButton *DiagnosticsButton;
    QPushButton *SearchButton;

    void FormShow();
    void ComboBox2Change();
    void Button1Click();
    void Button2Click();
    void DeviceButtonClick();
    void DiagnosticsButtonClick();
    void SearchButtonClick();
    // Takes a module the search found into the rows and starts the link to it.
    void ConnectToFound(const TBusScanFound &found);
    // The interface the rows describe, for a search; none for an unknown kind.
    std::optional<TSearchInterface> SearchInterfaceOfRows() const;

    // The device of the kind as the rows now read, its mapping key and file; none for a kind
    // without a serial device.
    std::optional<TInterfaceDevice> InterfaceDeviceOfRow(int kind) const;
    // The device the kind's driver opens: its mapping file's choice, else the default.
    std::string DeviceOfRow(int kind) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowKindRows(int kind);
    void ShowRow(TKindParameter parameter);
    void SetPanel(const QString &text);
    // Takes the kind's rows into Data and makes its Init block; false with the reason shown.
    bool ReadKindParameters(int kind, int channel);
    bool ReadRow(TKindParameter parameter, const TInterfaceKindDescription &description, int channel,
                 TInterfaceParameters &parameters);
    // The rows as they read now, without taking them; an IP address is copied into ipText.
    TInterfaceParameters ParametersOfRows(const TInterfaceKindDescription &description, std::string &ipText) const;
    void ShowDeviceHint(const QString &hint);
};
