#pragma once

#include "link/ModuleCatalogue.h"
#include "ui/config/TConfigDialog.h"

#include <array>

class QCheckBox;
class QGroupBox;

// Which digital inputs and outputs are negated and which outputs are on after power-on: three
// 32-bit masks, one check box per bit, the same for every model.
class TForm14 : public TConfigDialog {
    Q_OBJECT

public:
    static constexpr int MaskCount = 3;
    static constexpr int CheckBoxCount = MaskCount * DigitalChannelCount;

    explicit TForm14(QWidget *parent = nullptr);

    QGroupBox *GroupBox1; // input negation, CheckBox1 to CheckBox32
    QGroupBox *GroupBox2; // output negation, CheckBox33 to CheckBox64
    QGroupBox *GroupBox3; // outputs on after power-on, CheckBox65 to CheckBox96

    // CheckBox1 to CheckBox96 by their number on the form.
    QCheckBox *CheckBox(int number) const;

    bool PrectiOkno(TModuleConfig &config) override;
    void ZapisOkno(const TModuleConfig &config) override;

private:
    std::array<QCheckBox *, CheckBoxCount> CheckBoxes{};
};
