/*
 * Lays out a name label and a value label for each bit of a word, with one framed panel per column
 * of values. The constructor builds the labels once, and Label and Panel find them by numbers
 * counted from 1. ShowWord compares a new word with the last one shown and rewrites only the
 * values that changed.
 */
#include "ui/live/TBitLabelGrid.h"

#include "ui/common/ValueLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int Columns = BitWordBits / BitsPerWordByte;
constexpr int RowSpacing = 2;
constexpr int PanelMargin = 3;
constexpr int ValueWidth = 22;

QLabel *NewLabel(const QString &text, int number, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("Label%1").arg(number));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TBitLabelGrid::TBitLabelGrid(const std::array<QString, BitWordBits> &names, QWidget *parent) : QWidget(parent)
{
    // Name and value of a bit share a row, so both columns use one row height.
    const int rowHeight = fontMetrics().height() + 2;

    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(16);
    for (int column = 0; column < Columns; ++column) {
        auto *panel = new QFrame(this);
        panel->setObjectName(QStringLiteral("Panel%1").arg(column + 1));
        // Style and line width are set before frameWidth() is read for nameTop, because they
        // determine its result.
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        panel->setLineWidth(1);
        auto *valueColumn = new QVBoxLayout(panel);
        valueColumn->setContentsMargins(PanelMargin, PanelMargin, PanelMargin, PanelMargin);
        valueColumn->setSpacing(RowSpacing);
        Panels[static_cast<std::size_t>(column)] = panel;

        // The names start where the values inside the panel's frame do.
        const int nameTop = panel->frameWidth() + PanelMargin;
        auto *nameColumn = new QVBoxLayout;
        nameColumn->setContentsMargins(0, nameTop, 0, nameTop);
        nameColumn->setSpacing(RowSpacing);

        for (int row = 0; row < BitsPerWordByte; ++row) {
            // Bits run down one column before the next: column 1, row 2 is bit BitsPerWordByte +
            // 2. Bit k has its name in label k + 1 and its value in label BitWordBits + k + 1.
            const int k = column * BitsPerWordByte + row;
            const QString &name = names[static_cast<std::size_t>(k)];
            QLabel *nameLabel = NewLabel(name, 1 + k, this);
            QLabel *valueLabel = NewLabel(QStringLiteral("0"), 1 + BitWordBits + k, panel);
            nameLabel->setFixedHeight(rowHeight);
            valueLabel->setFixedSize(ValueWidth, rowHeight);
            valueLabel->setAlignment(Qt::AlignCenter);
            ShowsValueOf(valueLabel, name);
            nameColumn->addWidget(nameLabel);
            valueColumn->addWidget(valueLabel);
            Labels[static_cast<std::size_t>(k)] = nameLabel;
            Labels[static_cast<std::size_t>(BitWordBits + k)] = valueLabel;
        }
        auto *pair = new QHBoxLayout;
        pair->setSpacing(6);
        pair->addLayout(nameColumn);
        pair->addWidget(panel, 0, Qt::AlignTop);
        columns->addLayout(pair);
    }
}

// Number 0 is not valid: the subtraction would turn it into a huge index.
QLabel *TBitLabelGrid::Label(int number) const
{
    return Labels.at(static_cast<std::size_t>(number - 1));
}

QFrame *TBitLabelGrid::Panel(int number) const
{
    return Panels.at(static_cast<std::size_t>(number - 1));
}

// The value labels are created as "0", so Shown has to start with all bits clear, or the first
// differences would be missed.
void TBitLabelGrid::ShowWord(const TBitWord &word)
{
    if (word == Shown)
        return;
    for (int k = 0; k < BitWordBits; ++k) {
        if (WordBit(word, k) != WordBit(Shown, k))
            Label(1 + BitWordBits + k)->setText(QString::fromStdString(WordBitText(word, k)));
    }
    // Stored after the loop, which needs the old word to find the changed bits.
    Shown = word;
}
