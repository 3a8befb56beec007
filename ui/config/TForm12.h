#pragma once

#include "ui/config/TConfigDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;

// The bus address and speed code stored in the module. Writing them leaves the current
// connection as it is: the tool keeps using it until the connection dialog starts a new one.
class TForm12 : public TConfigDialog {
    Q_OBJECT

public:
    explicit TForm12(QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *Edit1; // module address
    QLabel *Label2;
    QComboBox *ComboBox1; // speed code

    bool PrectiOkno(TModuleConfig &config) override;
    void ZapisOkno(const TModuleConfig &config) override;
};
