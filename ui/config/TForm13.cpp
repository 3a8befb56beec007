/*
 * Shows one range box for each analog input and converts between the selected item and the range
 * code in the record. AdaptToModule takes the model from the module's name and refills the boxes,
 * and it must run before ZapisOkno, which selects items by the new lists. PrectiOkno later relies
 * on the same stored model name to choose how the codes are formed.
 */
#include "ui/config/TForm13.h"

#include "module/ConfigSteps.h"
#include "module/ModelRules.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

namespace {

constexpr int InputsPerColumn = 4;
// Only the low four bits of a stored byte choose the item: 0x12 selects item 2.
constexpr std::uint8_t CodeBits = 0x0F;
// Displaying this value again also selects nothing: 255 masked to four bits is 15, more than any
// box has items.
constexpr std::uint8_t NoRange = 255; // the box has no selection
constexpr int ColumnGap = 24;
constexpr int GridColumnsPerColumn = 3; // label, box, gap

const QString CurrentRange = QStringLiteral("0 - 20mA");

QStringList VoltageRanges()
{
    // The order is that of the range codes, 0 for the first, so reordering the texts would change
    // what is written to the module.
    return {QStringLiteral("0 - 10V"), QStringLiteral("0 - 5V"), QStringLiteral("0 - 2V"),
            QStringLiteral("0 - 1V")};
}

// The items of an input's box; item n is range code n. A model's missing inputs get none.
QStringList RangeItems(const std::string &model, int input)
{
    const bool firstColumn = input < InputsPerColumn;
    // The current range comes fifth here and so has code 4, after the voltage ranges 0 to 3.
    if (model == "KV-230")
        return firstColumn ? VoltageRanges() << CurrentRange : QStringList{};
    if (model == "KV-232")
        return firstColumn ? QStringList{CurrentRange} : QStringList{};
    if (model == "KV-432")
        return {CurrentRange};
    // Any other model, and an empty name when there is no Data, gets the voltage ranges on every
    // input.
    return VoltageRanges();
}

} // namespace

TForm13::TForm13(QWidget *parent)
    : TConfigDialog(tr("Nastavení analogových vstupů"), AnalogRangeSteps(), parent)
{
    setObjectName(QStringLiteral("Form13"));

    auto *grid = new QGridLayout;
    grid->setColumnMinimumWidth(GridColumnsPerColumn - 1, ColumnGap);
    for (int column = 0; column < AnalogInputCount / InputsPerColumn; ++column) {
        auto *header = new QLabel(tr("Rozsah"), this);
        // The headers are numbered after the input labels: with eight inputs they are Label9 and
        // Label10.
        header->setObjectName(QStringLiteral("Label%1").arg(AnalogInputCount + 1 + column));
        grid->addWidget(header, 0, GridColumnsPerColumn * column + 1);
    }
    for (int input = 0; input < AnalogInputCount; ++input) {
        auto *label = new QLabel(QStringLiteral("AIN%1").arg(input), this);
        label->setObjectName(QStringLiteral("Label%1").arg(input + 1));
        auto *box = new QComboBox(this);
        box->setObjectName(QStringLiteral("ComboBox%1").arg(input + 1));
        // Emptied boxes keep the width of the others.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(static_cast<int>(CurrentRange.size()));
        box->addItems(VoltageRanges());
        label->setBuddy(box);
        RangeBoxes[static_cast<std::size_t>(input)] = box;

        // Inputs run down the columns. AIN5 goes to row 1 + 5 % 4 = 2 and grid column 3 * (5 / 4)
        // = 3, with its box in column 4.
        const int row = 1 + input % InputsPerColumn;
        const int column = GridColumnsPerColumn * (input / InputsPerColumn);
        grid->addWidget(label, row, column);
        grid->addWidget(box, row, column + 1);
    }
    ContentLayout()->addLayout(grid);
}

QComboBox *TForm13::ComboBox(int number) const
{
    // Numbers start at 1; at() throws for one outside the form, and 0 wraps to a huge index and
    // throws as well.
    return RangeBoxes.at(static_cast<std::size_t>(number - 1));
}

void TForm13::AdaptToModule()
{
    ModelName = Data != nullptr ? ModelOf(Data->ModuleName) : std::string{};
    for (int input = 0; input < AnalogInputCount; ++input) {
        QComboBox *box = RangeBoxes[static_cast<std::size_t>(input)];
        box->clear();
        box->addItems(RangeItems(ModelName, input));
    }
}

void TForm13::ZapisOkno(const TModuleConfig &config)
{
    for (std::size_t input = 0; input < RangeBoxes.size(); ++input) {
        QComboBox *box = RangeBoxes[input];
        // The single item has index 0 whatever code is stored, so the code is not used as an index
        // here.
        if (MeasuresCurrentOnly(ModelName) && box->count() == 1) {
            box->setCurrentIndex(0);
            continue;
        }
        const int index = config.AinRange[input] & CodeBits;
        box->setCurrentIndex(index < box->count() ? index : -1);
    }
}

bool TForm13::PrectiOkno(TModuleConfig &config)
{
    for (std::size_t input = 0; input < RangeBoxes.size(); ++input) {
        const int index = RangeBoxes[input]->currentIndex();
        // For these models the boxes are not consulted: each input gets the current code, even one
        // whose box is empty.
        if (MeasuresCurrentOnly(ModelName))
            config.AinRange[input] = RangeCode::MilliAmps20;
        else
            config.AinRange[input] = index < 0 ? NoRange : static_cast<std::uint8_t>(index);
    }
    SetStatus(QStringLiteral(" "));
    return true;
}
