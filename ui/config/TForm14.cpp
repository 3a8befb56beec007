/*
 * Maps three bit masks of the settings record to check boxes and back. The Groups table ties each
 * group box to its mask through a member pointer, so the constructor, ZapisOkno and PrectiOkno run
 * the same loop over groups and bits. All three find a box through CheckBoxIndex, which keeps
 * display and collection in step.
 */
#include "ui/config/TForm14.h"

#include "module/ConfigSteps.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cstddef>
#include <cstdint>

namespace {

using TMask = std::array<std::uint8_t, 4>;

struct TMaskGroup {
    const char *Name;
    const char *Caption;
    const char *ChannelPrefix;
    TMask TModuleConfig::*Field;
};

// In the order of the group boxes; bit n of group g is check box 32 g + n + 1.
const std::array<TMaskGroup, TForm14::MaskCount> Groups{{
    {"GroupBox1", QT_TRANSLATE_NOOP("TForm14", " Negace DIN "), "DIN", &TModuleConfig::DinNegation},
    {"GroupBox2", QT_TRANSLATE_NOOP("TForm14", "Negace DOUT "), "DOUT", &TModuleConfig::DoutNegation},
    {"GroupBox3", QT_TRANSLATE_NOOP("TForm14", " Počáteční stav DOUT "), "DOUT", &TModuleConfig::DoutInitial},
}};

constexpr int BitsPerColumn = 16;
constexpr int BitsPerRun = 8;
constexpr int RunGap = 8;
constexpr int ColumnSpacing = 16;

std::size_t CheckBoxIndex(std::size_t group, int bit)
{
    // With 32 channels, bit 0 of the second group has index 32, which is CheckBox33 on the form.
    return group * DigitalChannelCount + static_cast<std::size_t>(bit);
}

bool BitOf(const TMask &mask, int bit)
{
    // Bit 0 is the lowest bit of byte 0. Bit 10 is in byte 1, shifted down by 2.
    return (mask[static_cast<std::size_t>(bit / 8)] >> (bit % 8) & 1) != 0;
}

// Grid row of a bit: runs of eight with an empty row between them.
int RowOf(int bit)
{
    // Bit 26 is the eleventh of its column, inColumn 10, and lands in row 10 + 1 = 11.
    const int inColumn = bit % BitsPerColumn;
    return inColumn + inColumn / BitsPerRun;
}

} // namespace

TForm14::TForm14(QWidget *parent)
    : TConfigDialog(tr("Nastavení digitálních vstupů/výstupů"), DigitalConfigSteps(), parent)
{
    setObjectName(QStringLiteral("Form14"));

    auto *row = new QHBoxLayout;
    std::array<QGroupBox *, MaskCount> boxes{};
    for (std::size_t group = 0; group < Groups.size(); ++group) {
        // The table holds only the marked source text of the caption; the translation is looked up
        // here, when the window is built.
        auto *box = new QGroupBox(tr(Groups[group].Caption), this);
        box->setObjectName(QString::fromLatin1(Groups[group].Name));
        auto *grid = new QGridLayout(box);
        grid->setHorizontalSpacing(ColumnSpacing);
        // Row 8 is the one RowOf skips, between bits 7 and 8 of a column; with no widget in it, it
        // needs a height of its own to show as a gap.
        grid->setRowMinimumHeight(BitsPerRun, RunGap);
        for (int bit = 0; bit < DigitalChannelCount; ++bit) {
            const std::size_t index = CheckBoxIndex(group, bit);
            auto *check = new QCheckBox(
                QStringLiteral("%1%2").arg(QLatin1String(Groups[group].ChannelPrefix)).arg(bit), box);
            check->setObjectName(QStringLiteral("CheckBox%1").arg(index + 1));
            CheckBoxes[index] = check;
            grid->addWidget(check, RowOf(bit), bit / BitsPerColumn);
        }
        row->addWidget(box);
        boxes[group] = box;
    }
    // These follow the order of the Groups table, so moving a row there changes which mask each
    // member stands for.
    GroupBox1 = boxes[0];
    GroupBox2 = boxes[1];
    GroupBox3 = boxes[2];
    ContentLayout()->addLayout(row);
}

QCheckBox *TForm14::CheckBox(int number) const
{
    // Numbers start at 1, and at() throws for one that is not on the form.
    return CheckBoxes.at(static_cast<std::size_t>(number - 1));
}

void TForm14::ZapisOkno(const TModuleConfig &config)
{
    for (std::size_t group = 0; group < Groups.size(); ++group) {
        const TMask &mask = config.*Groups[group].Field;
        for (int bit = 0; bit < DigitalChannelCount; ++bit)
            CheckBoxes[CheckBoxIndex(group, bit)]->setChecked(BitOf(mask, bit));
    }
}

bool TForm14::PrectiOkno(TModuleConfig &config)
{
    for (std::size_t group = 0; group < Groups.size(); ++group) {
        // Starting from zero makes an unchecked box clear its bit; a checked bit 10 sets value 4
        // in byte 1.
        TMask mask{};
        for (int bit = 0; bit < DigitalChannelCount; ++bit) {
            if (CheckBoxes[CheckBoxIndex(group, bit)]->isChecked())
                mask[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1u << (bit % 8));
        }
        config.*Groups[group].Field = mask;
    }
    SetStatus(QStringLiteral(" "));
    return true;
}
