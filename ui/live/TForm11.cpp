/*
 * Shows the digital inputs as named bits and leaves the reading to the word monitor base: the
 * constructor hands it a title, the names DIN0 to DIN31, the reading function and the pace, then
 * adds one row with the closing button.
 */
#include "ui/live/TForm11.h"

#include "ui/common/WidgetNaming.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

std::array<QString, BitWordBits> InputNames()
{
    std::array<QString, BitWordBits> names;
    for (int k = 0; k < BitWordBits; ++k)
        names[static_cast<std::size_t>(k)] = QStringLiteral("DIN%1").arg(k);
    return names;
}

} // namespace

TForm11::TForm11(QWidget *parent)
    : TWordMonitor(tr("Okamžité hodnoty digitálních vstupů"), InputNames(), ReadDigitalInputs,
                   TLinkPolling::TPace::AfterReading, parent)
{
    setObjectName(QStringLiteral("Form11"));
    Button1 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button1");
    // Without this, Enter in the dialog could press the button and close the window.
    Button1->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    BodyLayout()->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TForm11::Button1Click);
}

void TForm11::Button1Click()
{
    reject();
}
