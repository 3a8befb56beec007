/*
 * Edits the module's address as typed text and its speed as a choice from a list. ZapisOkno fills
 * both controls from the record, and PrectiOkno checks them in turn and puts them back, stopping
 * at the first that fails with a message in the status bar. The base dialog drives both and
 * carries out the transfer steps given to its constructor.
 */
#include "ui/config/TForm12.h"

#include "link/ModuleCatalogue.h"
#include "module/ConfigSteps.h"
#include "module/SpeedList.h"
#include "ui/config/ParseByteInRange.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr std::int32_t MaxAddress = 255;

} // namespace

TForm12::TForm12(QWidget *parent)
    : TConfigDialog(tr("Nastavení komunikační adresy a rychlosti"), AddressAndSpeedSteps(), parent)
{
    setObjectName(QStringLiteral("Form12"));

    Label1 = new QLabel(tr("Adresa modulu  (0-255)"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1->setBuddy(Edit1);

    Label2 = new QLabel(tr("Komunikační rychlost"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The items must stay in the order of the speed codes, because the index of the selected item
    // is itself stored as the code.
    for (std::int32_t baud : SpeedListBaud) {
        ComboBox1->addItem(QStringLiteral("%1 Bd").arg(baud));
    }
    Label2->setBuddy(ComboBox1);

    auto *grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(ComboBox1, 1, 1);
    ContentLayout()->addLayout(grid);
}

bool TForm12::PrectiOkno(TModuleConfig &config)
{
    // Text that is no number and a number such as 256 both give an empty result; 255 is the last
    // one accepted.
    const auto address = ParseByteInRange(Edit1->text().toStdString(), 0, MaxAddress);
    if (!address) {
        SetStatus(tr(" Adresa modulu musí být v rozsahu 0-255."));
        return false;
    }
    config.Address = *address;
    const int speedCode = ComboBox1->currentIndex();
    if (speedCode < 0 || speedCode >= SpeedCodeCount) {
        SetStatus(tr(" Komunikační rychlost musí být v rozsahu 600Bd-115200Bd."));
        return false;
    }
    config.BaudCode = static_cast<std::uint8_t>(speedCode);
    SetStatus(QStringLiteral(" "));
    return true;
}

void TForm12::ZapisOkno(const TModuleConfig &config)
{
    Edit1->setText(QString::number(config.Address));
    // A code beyond the list selects nothing (-1), and PrectiOkno then refuses the window until a
    // speed is chosen.
    ComboBox1->setCurrentIndex(config.BaudCode < SpeedCodeCount ? config.BaudCode : -1);
}
