/*
 * Shows the status register bit by bit through the word monitor base and lets the user clear it.
 * The base gets the bit names, the reading function and a fixed period; the clearing goes out as a
 * separate job, and only its failure comes back to the window, as a status text.
 */
#include "ui/live/TForm15.h"

#include "module/StatusBits.h"
#include "ui/common/WidgetNaming.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

std::array<QString, BitWordBits> StatusBitNames()
{
    std::array<QString, BitWordBits> names;
    for (int k = 0; k < BitWordBits; ++k)
        names[static_cast<std::size_t>(k)] = QString::fromStdString(StatusBitName(k));
    return names;
}

} // namespace

TForm15::TForm15(QWidget *parent)
    : TWordMonitor(tr("Status registr"), StatusBitNames(), ReadStatusRegister, TLinkPolling::TPace::Period,
                   parent)
{
    setObjectName(QStringLiteral("Form15"));
    Button1 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button1");
    Button2 = Named(new QPushButton(tr("Vynulovat"), this), "Button2");
    // Neither Enter nor the first focus may clear the register by accident.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
    setTabOrder(Button1, Button2);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button2);
    buttons->addStretch();
    buttons->addWidget(Button1);
    BodyLayout()->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TForm15::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm15::Button2Click);
}

void TForm15::Button1Click()
{
    reject();
}

void TForm15::Button2Click()
{
    // Without a data record or a link the press ends here and no job is started.
    if (Data == nullptr || ReportMissingLink())
        return;
    // Asked for on the link's thread, so that the reading after the failure shows whatever it reads.
    StartJob([this, target = Target(), polling = Polling()](const TLinkJob &) -> std::function<void()> {
        // No value means there is no failure to tell, so the job hands nothing back to the window.
        const std::optional<std::string> failure = ClearStatusRegister(target);
        if (!failure)
            return nullptr;
        polling.ShowNextReading();
        // The text is copied into the closure, since the local failure is gone when the window
        // runs it.
        return [this, text = *failure] { SetStatus(QString::fromStdString(text)); };
    });
}
