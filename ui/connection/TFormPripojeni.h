#pragma once

#include "core/TData.h"

#include <QDialog>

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

    void FormShow();
    void ComboBox2Change();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowKindRows(int kind);
    void SetPanel(const QString &text);
    bool ReadKindParameters(int kind, int channel);
};
