#pragma once

#include "core/InterfaceKinds.h"
#include "core/TData.h"
#include "module/BusScan.h"
#include "module/InterfaceDevice.h"
#include "module/LinkStartUp.h"
#include "ui/common/LinkJob.h"
#include "ui/connection/TBusSearch.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Chooses the interface and its parameters, starts the link and identifies the module.
// Only a start that succeeds completely stores the new connection in Data.
//
// The start (the old link closed, the new one opened, configured, the module identified) runs as
// one job on a thread of the dialog's own, so the dialog stays movable and repaints meanwhile. While
// it runs "Inicializace připojení" and the search are disabled; a close asked for takes effect once
// the start has ended and its result is stored.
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
    // The start of the link runs, or its result is not yet shown.
    bool StartRunning() const { return Jobs.Running(); }
    // The interface the rows describe, for a search; none for an unknown kind.
    std::optional<TSearchInterface> SearchInterfaceOfRows() const;

    // The device of the kind as the rows now read, its mapping key and file; none for a kind
    // without a serial device.
    std::optional<TInterfaceDevice> InterfaceDeviceOfRow(int kind) const;
    // The device the kind's driver opens: its mapping file's choice, else the default.
    std::string DeviceOfRow(int kind) const;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void ShowStarted(const TLinkStartResult &started, int speedCode, int parity, std::uint8_t address);
    void EnableStart(bool enabled);
    void ShowKindRows(int kind);
    void ShowRow(TKindParameter parameter);
    void SetPanel(const QString &text);
    // Takes the kind's rows into Data and makes its Init block; false with the reason shown.
    bool ReadKindParameters(int kind, int channel);
    bool ReadRow(TKindParameter parameter, const TInterfaceKindDescription &description, int channel,
                 TInterfaceParameters &parameters);
    // The rows as they read now, without taking them; an IP address is copied into ipText.
    TInterfaceParameters ParametersOfRows(const TInterfaceKindDescription &description,
                                          std::string &ipText) const;
    void ShowDeviceHint(const QString &hint);

    std::optional<int> CloseWhenStarted;
    TLinkJobs Jobs{this};
};
