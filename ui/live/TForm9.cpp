/*
 * Packs 32 check boxes into one word and sends it to the digital outputs when the write button is
 * pressed. The word is taken from the boxes at the press and the write runs as a job, whose status
 * text then comes back to the window. The module's address is copied when the window is shown, and
 * a press uses that copy.
 */
#include "ui/live/TForm9.h"

#include "module/WordExchange.h"
#include "ui/common/WidgetNaming.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TForm9::TForm9(QWidget *parent) : TModuleWindow(tr("Zápis na digitální výstupy"), parent)
{
    setObjectName(QStringLiteral("Form9"));
    auto *boxes = new QGridLayout;
    boxes->setHorizontalSpacing(24);
    // Created in output order, so the tab order runs down each column.
    for (int k = 0; k < BitWordBits; ++k) {
        auto *box = new QCheckBox(QStringLiteral("DOUT%1").arg(k), this);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(k + 1));
        // Decides only where the box stands; its index in CheckBoxes stays the output number.
        const TBitPlace place = PlaceOfBit(k);
        boxes->addWidget(box, place.Row, place.Column);
        CheckBoxes[static_cast<std::size_t>(k)] = box;
    }

    Button1 = Named(new QPushButton(tr("Zapsat"), this), "Button1");
    Button2 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button2");
    // Only a press of "Zapsat" writes, never Enter on a check box.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(Button2);
    BodyLayout()->addLayout(boxes);
    BodyLayout()->addSpacing(8);
    BodyLayout()->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TForm9::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm9::Button2Click);
}

QCheckBox *TForm9::CheckBox(int number) const
{
    // Numbers start at 1, as in the object names. A number outside 1 to 32 makes at() throw
    // std::out_of_range; 0 becomes a huge index in the cast.
    return CheckBoxes.at(static_cast<std::size_t>(number - 1));
}

void TForm9::FormShow()
{
    if (Data != nullptr)
        ModuleAddress = Data->ModuleAddress;
}

void TForm9::Button1Click()
{
    if (Data == nullptr || ReportMissingLink())
        return;
    // Index k is DOUTk, the order in which the constructor filled CheckBoxes.
    std::array<bool, BitWordBits> ticked{};
    for (int k = 0; k < BitWordBits; ++k)
        ticked[static_cast<std::size_t>(k)] = CheckBoxes[static_cast<std::size_t>(k)]->isChecked();
    // The word as the boxes stood at the press; a press while it is written writes nothing.
    StartJob([this, target = TModuleTarget{Data->InterfaceKind, Data->LinkHandle, ModuleAddress},
              word = WordOfBits(ticked)](const TLinkJob &) {
        // The status text is shown whatever came of the write.
        const std::string text = WriteDigitalOutputs(target, word).StatusText;
        return [this, text] { SetStatus(QString::fromStdString(text)); };
    });
}

void TForm9::Button2Click()
{
    reject();
}
