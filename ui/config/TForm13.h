#pragma once

#include "link/ModuleCatalogue.h"
#include "ui/config/TConfigDialog.h"

#include <array>
#include <string>

class QComboBox;
class QLabel;

// The measuring range of each analog input. The range boxes follow the connected model: the
// current-only models offer "0 - 20mA" alone, and the inputs a model lacks get empty boxes.
class TForm13 : public TConfigDialog {
    Q_OBJECT

public:
    explicit TForm13(QWidget *parent = nullptr);

    // ComboBox1 to ComboBox8, the range box of AIN0 to AIN7, by their number on the form.
    QComboBox *ComboBox(int number) const;

    bool PrectiOkno(TModuleConfig &config) override;
    void ZapisOkno(const TModuleConfig &config) override;

protected:
    void AdaptToModule() override;

private:
    std::array<QComboBox *, AnalogInputCount> RangeBoxes{};
    std::string ModelName; // the first six characters of the module name, taken when shown
};
