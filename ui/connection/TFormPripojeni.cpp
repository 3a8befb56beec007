/*
 * Lets the user choose an interface, its parameters and a module's address and speed, and starts
 * the connection from them. Showing the dialog copies Data into the controls, and the chosen
 * kind's description decides which rows are visible and read. Button1Click validates the rows into
 * Data and an Init block, then hands the closing of the old link and the start of the new one to a
 * job; ShowStarted records the outcome. While that job runs, further starts are disabled and
 * closing the dialog is put off. The bus search feeds its chosen module through the same start.
 */
#include "ui/connection/TFormPripojeni.h"

#include "core/InterfaceKinds.h"
#include "link/LinkBinding.h"
#include "module/ConnectionConversions.h"
#include "module/DriverInitBlock.h"
#include "module/InterfaceDevice.h"
#include "module/LinkStartUp.h"
#include "module/OpenFailureHint.h"
#include "module/SpeedList.h"
#include "platform/IntegerText.h"
#include "ui/common/WidgetNaming.h"
#include "ui/connection/TDevicePicker.h"
#include "ui/connection/TLinkDiagnostics.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The order is part of the data: an item's index is what Data->Parity stores and what
// ParityCodeToDriver receives, so reordering the items would change the meaning of stored
// settings.
const char *const ParityItems[] = {QT_TRANSLATE_NOOP("TFormPripojeni", "sudá"),
                                   QT_TRANSLATE_NOOP("TFormPripojeni", "lichá"),
                                   QT_TRANSLATE_NOOP("TFormPripojeni", "žádná")};
// An item's index is the EuartIndex stored in Data and passed to the driver as the channel.
const char *const EuartItems[] = {"EUART1", "EUART2", "EUART3", "EUART4"};

const char *const ComPortCaption = QT_TRANSLATE_NOOP("TFormPripojeni", "Číslo portu COMx");
const char *const IsaBaseCaption = QT_TRANSLATE_NOOP("TFormPripojeni", "Bázová adresa ISX-310");
const char *const IpAddressCaption = QT_TRANSLATE_NOOP("TFormPripojeni", "IP adresa");
const char *const UdpPortCaption = QT_TRANSLATE_NOOP("TFormPripojeni", "UDP port");
const char *const UdpTimeoutCaption = QT_TRANSLATE_NOOP("TFormPripojeni", "UDP timeout");
const char *const ParityCaption = QT_TRANSLATE_NOOP("TFormPripojeni", "Parita");
const char *const EuartCaption = QT_TRANSLATE_NOOP("TFormPripojeni", "Řadič EUART");

const char *const InitFailedPrefix = QT_TRANSLATE_NOOP("TFormPripojeni", "Chyba inicializace připojení - ");
// Stored in Data untranslated and translated when FormShow displays it, so the status follows the
// language in use at that time.
const char *const ConnectedStatusText = QT_TRANSLATE_NOOP("TFormPripojeni", "V pořádku");

constexpr std::int32_t DefaultComPort = 1;
// The same value as the "$300" that IsaBaseOfText falls back to; change both together.
constexpr std::int32_t DefaultIsaBase = 0x300;
constexpr std::int32_t MaxUdpValue = 65535;
constexpr std::int32_t IpVersion4 = 4;

template <std::size_t N> QStringList ItemList(const char *const (&items)[N])
{
    QStringList list;
    for (const char *item : items) {
        list << TFormPripojeni::tr(item);
    }
    return list;
}

// A stored value outside the list selects nothing instead of a wrong item: parity 7 among three
// items gives -1.
void Select(QComboBox *box, int index)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

QString IsaBaseText(std::uint16_t base)
{
    // Padded to three digits to give the four characters IsaBaseOfText reads: 0x2A0 becomes "2A0h"
    // and 0x60 becomes "060h".
    return QString::number(base, 16).toUpper().rightJustified(3, QLatin1Char('0')) + QLatin1Char('h');
}

// Empty when the text is not an integer; each caller decides whether that means a default or an
// error.
std::optional<std::int32_t> EditValue(const QLineEdit *edit)
{
    return ParseInteger(edit->text().toStdString());
}

// Only the form "2A0h" is read; anything else falls back to the usual base.
std::uint16_t IsaBaseOfText(const QString &typed)
{
    // "2A0h" has four characters, so "$2A0" is parsed and gives 0x2A0. "2A0" has three and gives
    // the default 0x300. Four characters that are not hexadecimal, such as "ZZZh", fail in the
    // parser and give the default as well.
    const QString hexText = typed.size() == 4 ? QLatin1Char('$') + typed.left(3) : QStringLiteral("$300");
    return static_cast<std::uint16_t>(ParseInteger(hexText.toStdString()).value_or(DefaultIsaBase));
}

// Text that is not a number counts as port 1 and is not refused, so the port row never stops a
// start.
std::uint16_t ComPortOfEdit(const QLineEdit *edit)
{
    return static_cast<std::uint16_t>(EditValue(edit).value_or(DefaultComPort));
}

// A link the start opened, closed again unless the dialog took it: the dialog may be gone before
// the start's result reaches it.
class TUnclaimedLink {
public:
    TUnclaimedLink(TLinkStartResult started, std::uint8_t kind) : Started(std::move(started)), Kind(kind) {}
    // Only a successful start with a handle is closed here. A failed start leaves its handle to
    // whoever claims the result.
    ~TUnclaimedLink()
    {
        if (Started.Code == 0 && Started.Handle != 0)
            LinkClose(Kind, Started.Handle);
    }
    // A copy would close the same handle a second time.
    TUnclaimedLink(const TUnclaimedLink &) = delete;
    TUnclaimedLink &operator=(const TUnclaimedLink &) = delete;

    // The caller now owns the handle. What stays behind is a default result, whose handle has to
    // be 0 for the destructor to leave the link alone.
    TLinkStartResult Claim() { return std::exchange(Started, {}); }

private:
    TLinkStartResult Started;
    std::uint8_t Kind;
};

// The description of a list item; null when none is selected.
const TInterfaceKindDescription *DescriptionOfItem(int kind)
{
    return kind >= 0 ? InterfaceKindDescription(static_cast<std::uint8_t>(kind)) : nullptr;
}

} // namespace

// Builds the controls without reading Data, which the owner sets later; the values are filled in
// when the dialog is shown.
TFormPripojeni::TFormPripojeni(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormPripojeni"));
    setWindowTitle(tr(" Připojení modulu"));

    Label5 = Named(new QLabel(tr("Komunikační rozhraní"), this), "Label5");
    ComboBox2 = Named(new QComboBox(this), "ComboBox2");
    // Items are added in the order of the kinds, so the list's index is the kind everywhere below.
    // The description is used without a check, so each kind below InterfaceKindCount must have
    // one.
    for (std::uint8_t kind = 0; kind < InterfaceKindCount; ++kind) {
        ComboBox2->addItem(
            QCoreApplication::translate("InterfaceKinds", InterfaceKindDescription(kind)->ListText.data()));
    }

    Label3 = Named(new QLabel(tr(ComPortCaption), this), "Label3");
    Edit2 = Named(new QLineEdit(this), "Edit2");
    ComboBox4 = Named(new QComboBox(this), "ComboBox4");
    ComboBox4->addItems(ItemList(EuartItems));
    Label6 = Named(new QLabel(tr(UdpPortCaption), this), "Label6");
    Edit3 = Named(new QLineEdit(this), "Edit3");
    ComboBox3 = Named(new QComboBox(this), "ComboBox3");
    ComboBox3->addItems(ItemList(ParityItems));
    Label7 = Named(new QLabel(tr(UdpTimeoutCaption), this), "Label7");
    Edit4 = Named(new QLineEdit(this), "Edit4");
    // A control that shares its row with another gets its name from the row's current caption.
    Edit2->setAccessibleName(tr(ComPortCaption));
    ComboBox4->setAccessibleName(tr(EuartCaption));
    Edit3->setAccessibleName(tr(UdpPortCaption));
    ComboBox3->setAccessibleName(tr(ParityCaption));
    Edit4->setAccessibleName(tr(UdpTimeoutCaption));
    Label3->setBuddy(Edit2);
    Label6->setBuddy(Edit3);
    Label7->setBuddy(Edit4);

    RadioButton1 = Named(new QRadioButton(QStringLiteral("IPv4"), this), "RadioButton1");
    RadioButton2 = Named(new QRadioButton(QStringLiteral("IPv6"), this), "RadioButton2");
    RadioButton1->setChecked(true);
    RadioButton1->hide();
    RadioButton2->hide();

    Label1 = Named(new QLabel(tr("Adresa připojeného modulu"), this), "Label1");
    Edit1 = Named(new QLineEdit(this), "Edit1");
    Label2 = Named(new QLabel(tr("Komunikační rychlost"), this), "Label2");
    ComboBox1 = Named(new QComboBox(this), "ComboBox1");
    // The item's index is the speed code that SpeedCodeToBaud and BaudToSpeedCode work with.
    for (int code = 0; code < ConnectionSpeedCount; ++code) {
        ComboBox1->addItem(QStringLiteral("%1 Bd").arg(SpeedListBaud[static_cast<std::size_t>(code)]));
    }
    Label4 = Named(new QLabel(tr("Status připojení"), this), "Label4");
    Panel1 = Named(new QLabel(this), "Panel1");
    Panel1->setTextFormat(Qt::PlainText);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    Panel1->setPalette(white);
    Panel1->setMinimumWidth(420);
    Label5->setBuddy(ComboBox2);
    Label1->setBuddy(Edit1);
    Label2->setBuddy(ComboBox1);
    Label4->setBuddy(Panel1);

    Button1 = Named(new QPushButton(tr("Inicializace připojení"), this), "Button1");
    Button2 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button2");

    DeviceButton = Named(new QPushButton(tr("Zařízení…"), this), "DeviceButton");
    DeviceButton->setToolTip(tr("Vybrat sériové zařízení pro toto rozhraní"));
    // Without auto-default, Enter in an edit field does not press this button; the same goes for
    // the diagnostics and search buttons.
    DeviceButton->setAutoDefault(false);
    DeviceHint = Named(new QLabel(this), "DeviceHint");
    DeviceHint->setTextFormat(Qt::PlainText);
    DeviceHint->setWordWrap(true);
    DeviceHint->setMaximumWidth(Panel1->minimumWidth() + 120);
    DeviceHint->setStyleSheet(QStringLiteral("color: #a00000;"));
    DeviceHint->hide();
    DiagnosticsButton = Named(new QPushButton(tr("Diagnostika linky…"), this), "DiagnosticsButton");
    DiagnosticsButton->setAutoDefault(false);
    SearchButton = Named(new QPushButton(tr("Vyhledat moduly…"), this), "SearchButton");
    SearchButton->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(Label5, 0, 0);
    grid->addWidget(ComboBox2, 0, 1);
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(Edit2, 1, 1);
    // Shares its cell with Edit2, as ComboBox3 does with Edit3 below. ShowKindRows hides them all
    // before ShowRow shows the one the kind needs.
    grid->addWidget(ComboBox4, 1, 1);
    grid->addWidget(Label6, 2, 0);
    grid->addWidget(Edit3, 2, 1);
    grid->addWidget(ComboBox3, 2, 1);
    grid->addWidget(Label7, 3, 0);
    grid->addWidget(Edit4, 3, 1);
    auto *ipVersionRow = new QHBoxLayout;
    ipVersionRow->addWidget(RadioButton1);
    ipVersionRow->addWidget(RadioButton2);
    grid->addLayout(ipVersionRow, 4, 1);
    grid->addWidget(Label1, 5, 0);
    grid->addWidget(Edit1, 5, 1);
    grid->addWidget(Label2, 6, 0);
    grid->addWidget(ComboBox1, 6, 1);
    grid->addWidget(Label4, 7, 0, 1, 2);
    grid->addWidget(Panel1, 8, 0, 1, 2);
    grid->addWidget(DeviceButton, 1, 2);
    grid->addWidget(DeviceHint, 9, 0, 1, 3);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(SearchButton);
    buttonRow->addWidget(DiagnosticsButton);
    buttonRow->addStretch();
    buttonRow->addWidget(Button1);
    buttonRow->addWidget(Button2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonRow);
    // Ties the dialog's size to its contents, so it grows and shrinks as rows and the device hint
    // come and go.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // `activated` reports only the user's own choice, so the selection FormShow makes from Data
    // does not run ComboBox2Change.
    connect(ComboBox2, &QComboBox::activated, this, &TFormPripojeni::ComboBox2Change);
    connect(Button1, &QPushButton::clicked, this, &TFormPripojeni::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFormPripojeni::Button2Click);
    connect(DeviceButton, &QPushButton::clicked, this, &TFormPripojeni::DeviceButtonClick);
    connect(DiagnosticsButton, &QPushButton::clicked, this, &TFormPripojeni::DiagnosticsButtonClick);
    connect(SearchButton, &QPushButton::clicked, this, &TFormPripojeni::SearchButtonClick);
}

void TFormPripojeni::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window system sends spontaneous show events, for example after minimizing; refilling
    // then would throw away what the user has typed.
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TFormPripojeni::FormShow()
{
    if (Data == nullptr) {
        return;
    }
    Edit1->setText(QString::number(Data->ModuleAddress));
    Select(ComboBox1, BaudToSpeedCode(Data->BaudRate));
    // Keeps the lowest three bits, so a stored 9 becomes 1. The reduced kind is written back to
    // Data before it selects the list item.
    Data->InterfaceKind &= 7;
    Select(ComboBox2, Data->InterfaceKind);
    Select(ComboBox3, Data->Parity);
    Select(ComboBox4, Data->EuartIndex);
    RadioButton1->setChecked(true);
    ShowKindRows(Data->InterfaceKind);
    SetPanel(tr(Data->StatusText.c_str()));
}

// Changes only what is shown; Data keeps its kind until a start is requested. The kind's edit
// fields are refilled from Data, so unsaved text in them is lost on a switch.
void TFormPripojeni::ComboBox2Change()
{
    if (Data == nullptr) {
        return;
    }
    const int kind = ComboBox2->currentIndex();
    ShowKindRows(kind);
    if (kind < 0) {
        SetPanel(tr("Neznámý typ rozhraní"));
    }
}

void TFormPripojeni::ShowKindRows(int kind)
{
    // Everything is hidden first because rows of different kinds share labels and cells; a control
    // left visible would lie over the new one.
    for (QWidget *control :
         {static_cast<QWidget *>(Label3), static_cast<QWidget *>(Edit2), static_cast<QWidget *>(ComboBox4),
          static_cast<QWidget *>(Label6), static_cast<QWidget *>(Edit3), static_cast<QWidget *>(ComboBox3),
          static_cast<QWidget *>(Label7), static_cast<QWidget *>(Edit4)}) {
        control->hide();
    }
    DeviceButton->setVisible(Data != nullptr && InterfaceDeviceOfRow(kind).has_value());
    if (Data == nullptr) {
        return;
    }
    // With nothing selected there is no description, and the rows stay hidden.
    if (const auto *description = DescriptionOfItem(kind)) {
        for (const TKindParameter parameter : description->Rows) {
            ShowRow(parameter);
        }
    }
}

// Sets up one row and, for most parameters, fills it from Data, which must not be null;
// ShowKindRows has checked that.
void TFormPripojeni::ShowRow(TKindParameter parameter)
{
    const auto showRow = [](QLabel *label, const char *caption, QWidget *control) {
        label->setText(tr(caption));
        // One label serves several controls, so its buddy and the accessible name have to move to
        // the control now shown.
        label->setBuddy(control);
        control->setAccessibleName(label->text());
        label->show();
        control->show();
    };
    switch (parameter) {
    case TKindParameter::ComPort:
        showRow(Label3, ComPortCaption, Edit2);
        Edit2->setText(QString::number(Data->ComPortNumber));
        break;
    case TKindParameter::IsaBase:
        showRow(Label3, IsaBaseCaption, Edit2);
        Edit2->setText(IsaBaseText(Data->IsaBaseAddress));
        break;
    case TKindParameter::IpAddress:
        showRow(Label3, IpAddressCaption, Edit2);
        Edit2->setText(QString::fromStdString(Data->IpAddress));
        break;
    case TKindParameter::UdpPort:
        showRow(Label6, UdpPortCaption, Edit3);
        Edit3->setText(QString::number(Data->UdpPort));
        break;
    case TKindParameter::UdpTimeout:
        showRow(Label7, UdpTimeoutCaption, Edit4);
        Edit4->setText(QString::number(Data->UdpTimeout));
        break;
    case TKindParameter::Parity:
        // The parity is not selected again here, so the user's choice survives a change of kind;
        // the EUART selection below goes back to the stored one.
        showRow(Label6, ParityCaption, ComboBox3);
        break;
    case TKindParameter::Channel:
        showRow(Label3, EuartCaption, ComboBox4);
        Select(ComboBox4, Data->EuartIndex);
        break;
    case TKindParameter::IpVersion: // the IPv4/IPv6 buttons stay hidden
    case TKindParameter::None:
        break;
    }
}

void TFormPripojeni::SetPanel(const QString &text)
{
    Panel1->setText(text);
}

void TFormPripojeni::Button1Click()
{
    // A second start would take the same old handle and overwrite the Init block the running job
    // depends on.
    if (Data == nullptr || Jobs.Running()) {
        return;
    }
    // The old kind and handle are saved before Data takes the new kind, since the link has to be
    // closed with the kind it was opened with.
    const bool hadLink = Data->Connected && Data->LinkHandle != 0;
    const std::uint8_t oldKind = Data->InterfaceKind;
    const std::int32_t oldHandle = Data->LinkHandle;
    Data->Connected = false;
    ShowDeviceHint({});

    SetPanel(tr("Probíhá inicializace připojení"));

    // Only the low byte is kept, and the field is rewritten so the user sees the address really
    // used: 300 becomes 44, and text that is not a number becomes 0.
    const auto address = static_cast<std::uint8_t>(EditValue(Edit1).value_or(0));
    Edit1->setText(QString::number(address));

    const int speedCode = ComboBox1->currentIndex();
    const int kind = ComboBox2->currentIndex();
    const int parity = ComboBox3->currentIndex();
    const int channel = ComboBox4->currentIndex();
    Data->InterfaceKind = static_cast<std::uint8_t>(kind);
    // If a row is refused, the block stays zero and holds nothing from the previous kind.
    Data->DriverInitBlock.fill(0);
    std::optional<TLinkStart> start;
    // On failure the reason is already in the panel and `start` stays empty.
    if (ReadKindParameters(kind, channel)) {
        start =
            TLinkStart{Data->InterfaceKind,           Data->DriverInitBlock,      SpeedCodeToBaud(speedCode),
                       SpeedCodeToTimeout(speedCode), ParityCodeToDriver(parity), address};
    }
    // With an old link there is still work to do even when the input was refused: the job then
    // only closes that link.
    if (!hadLink && !start) {
        return;
    }

    // The Init block may point into Data's IP address text: the disabled start keeps it as it is
    // until the job has ended.
    EnableStart(false);
    // The job does the link work on captured copies and returns a function that updates Data and
    // the controls. The second function runs at the end of the job, whatever its outcome, to allow
    // new starts.
    Jobs.StartAlone(
        [this, hadLink, oldKind, oldHandle, start, speedCode, parity,
         address](const TLinkJob &) -> std::function<void()> {
            std::int32_t closed = oldHandle;
            // The old link goes first, because the new one may need the same device.
            if (hadLink)
                LinkClose(oldKind, closed);
            if (!start)
                return [this, closed] { Data->LinkHandle = closed; };
            // std::function needs a copyable callable and TUnclaimedLink cannot be copied, so it
            // is shared. If the returned function is dropped without running, the last owner's
            // destructor closes the new link.
            auto unclaimed = std::make_shared<TUnclaimedLink>(StartLink(*start), start->Kind);
            return [this, closed, unclaimed, speedCode, parity, address] {
                // Set before ShowStarted, which leaves the handle untouched when the open fails;
                // Data then holds the closed value and not the old handle.
                Data->LinkHandle = closed;
                ShowStarted(unclaimed->Claim(), speedCode, parity, address);
            };
        },
        [this] {
            EnableStart(true);
            // A close asked for during the job happens now. done() checks Jobs.Running() again, so
            // the job must already count as ended here, or the request would only be stored once
            // more.
            if (const std::optional<int> close = std::exchange(CloseWhenStarted, std::nullopt))
                done(*close);
        });
}

void TFormPripojeni::ShowStarted(const TLinkStartResult &started, int speedCode, int parity,
                                 std::uint8_t address)
{
    const std::uint8_t linkKind = Data->InterfaceKind;
    if (started.Code != 0) {
        // Failures before identification are about the link and get the initialization prefix; an
        // identification failure shows its own text alone.
        const bool linkStage = started.Step != TStartStep::Identify;
        SetPanel((linkStage ? tr(InitFailedPrefix) : QString()) + QString::fromStdString(started.Text));
        // A failed open yields no handle to keep. After a later failure the handle from the start
        // is stored, so that the next start or close works with the current value.
        if (started.Step != TStartStep::Open) {
            Data->LinkHandle = started.Handle;
        }
        Data->Connected = false;
        // Only a failed open can be about the device's presence or access rights, so the hint is
        // limited to that step.
        if (started.Step == TStartStep::Open) {
            ShowDeviceHint(QString::fromStdString(
                OpenFailureHint(started.Code, DeviceOfRow(linkKind), ChooseWithPickerText())));
        }
        return;
    }
    Data->Connected = true;
    Data->ModuleName = started.ModuleName;
    SetPanel(tr("Připojení úspěšně inicializováno. Připojen modul   ") +
             QString::fromStdString(Data->ModuleName));

    // Address, speed and parity reach Data only after success, so a failed attempt leaves the last
    // working values. The kind and its row values were stored before the start.
    Data->ModuleAddress = address;
    Data->BaudRate = static_cast<std::uint32_t>(SpeedCodeToBaud(speedCode));
    Data->Parity = static_cast<std::uint8_t>(parity);
    Data->StatusText = ConnectedStatusText;
    Data->LinkHandle = started.Handle;
}

// The search is disabled together with the start because it works on the same Data and may close
// and restart its connection.
void TFormPripojeni::EnableStart(bool enabled)
{
    Button1->setEnabled(enabled);
    SearchButton->setEnabled(enabled);
}

void TFormPripojeni::done(int result)
{
    // Accepting, rejecting and closing the window all end here. During a job the result is only
    // noted, and the last one given is used when the job ends.
    if (Jobs.Running()) {
        CloseWhenStarted = result;
        return;
    }
    QDialog::done(result);
}

bool TFormPripojeni::ReadKindParameters(int kind, int channel)
{
    const auto *description = DescriptionOfItem(kind);
    if (description == nullptr) {
        SetPanel(tr("Neznámý typ rozhraní"));
        return false;
    }
    TInterfaceParameters parameters;
    // Stops at the first refused row, whose message is then in the panel. Rows before it have
    // already updated Data.
    for (const TKindParameter parameter : description->Rows) {
        if (!ReadRow(parameter, *description, channel, parameters)) {
            return false;
        }
    }
    Data->DriverInitBlock = DriverInitBlockOf(static_cast<std::uint8_t>(kind), parameters);
    return true;
}

// Reads one row into both Data and `parameters`. It returns false, with a message in the panel,
// when the input cannot be used; ParametersOfRows is the lenient counterpart that changes nothing.
bool TFormPripojeni::ReadRow(TKindParameter parameter, const TInterfaceKindDescription &description,
                             int channel, TInterfaceParameters &parameters)
{
    switch (parameter) {
    case TKindParameter::ComPort: {
        const auto port = ComPortOfEdit(Edit2);
        // The field shows the port actually used, for example 1 after text that is not a number.
        Edit2->setText(QString::number(port));
        Data->ComPortNumber = static_cast<std::uint8_t>(port);
        parameters.ComPort = port;
        return true;
    }
    case TKindParameter::IsaBase: {
        const auto base = IsaBaseOfText(Edit2->text());
        Edit2->setText(IsaBaseText(base));
        Data->IsaBaseAddress = base;
        parameters.IsaBase = base;
        return true;
    }
    case TKindParameter::IpAddress:
        // Only an empty address is refused here; whether the text is a usable address is not
        // checked.
        if (Edit2->text().isEmpty()) {
            SetPanel(tr("Neplatná IP adresa"));
            return false;
        }
        Data->IpAddress = Edit2->text().toStdString();
        // The driver copies the text during Init.
        parameters.IpAddress = Data->IpAddress.c_str();
        return true;
    case TKindParameter::UdpPort: {
        const auto port = EditValue(Edit3);
        // Missing, negative or too large values are errors here, not defaults: 65535 passes and
        // 65536 does not.
        if (!port || *port < 0 || *port > MaxUdpValue) {
            SetPanel(tr("Neplatný UDP port"));
            return false;
        }
        Data->UdpPort = *port;
        parameters.UdpPort = *port;
        return true;
    }
    case TKindParameter::UdpTimeout: {
        const auto timeout = EditValue(Edit4);
        if (!timeout || *timeout < 0 || *timeout > MaxUdpValue) {
            SetPanel(tr("Neplatný UDP timeout"));
            return false;
        }
        // Raised to the kind's minimum: with a minimum of 500, an entered 200 is stored as 500 and
        // 800 stays 800.
        Data->UdpTimeout = static_cast<std::uint32_t>(
            std::max(*timeout, static_cast<std::int32_t>(description.MinInitTimeoutMs)));
        parameters.UdpTimeoutMs = Data->UdpTimeout;
        return true;
    }
    case TKindParameter::IpVersion:
        Data->IpVersion = IpVersion4;
        parameters.IpVersion = IpVersion4;
        return true;
    case TKindParameter::Channel:
        // With no item selected the index is -1 and is stored as such; ParametersOfRows uses 0
        // instead.
        Data->EuartIndex = channel;
        parameters.Channel = channel;
        return true;
    case TKindParameter::Parity: // taken with the speed when the link is configured
    case TKindParameter::None:
        return true;
    }
    return true;
}

// Reads the rows as they stand, without messages and without touching Data, for looking up the
// device and for the search. `ipText` belongs to the caller and must outlive the result, whose
// IpAddress points into it.
TInterfaceParameters TFormPripojeni::ParametersOfRows(const TInterfaceKindDescription &description,
                                                      std::string &ipText) const
{
    TInterfaceParameters parameters;
    for (const TKindParameter parameter : description.Rows) {
        switch (parameter) {
        case TKindParameter::ComPort:
            parameters.ComPort = ComPortOfEdit(Edit2);
            break;
        case TKindParameter::IsaBase:
            parameters.IsaBase = IsaBaseOfText(Edit2->text());
            break;
        case TKindParameter::IpAddress:
            ipText = Edit2->text().toStdString();
            parameters.IpAddress = ipText.c_str();
            break;
        case TKindParameter::UdpPort:
            // Unreadable text becomes 0 because there is no way to refuse it here; the range check
            // belongs to ReadRow.
            parameters.UdpPort = EditValue(Edit3).value_or(0);
            break;
        case TKindParameter::UdpTimeout:
            // A negative entry becomes 0 before the cast, which would otherwise turn it into a
            // huge unsigned wait. The kind's minimum is not applied.
            parameters.UdpTimeoutMs = static_cast<std::uint32_t>(std::max(EditValue(Edit4).value_or(0), 0));
            break;
        case TKindParameter::IpVersion:
            parameters.IpVersion = IpVersion4;
            break;
        case TKindParameter::Channel:
            parameters.Channel = std::max(ComboBox4->currentIndex(), 0);
            break;
        case TKindParameter::Parity:
        case TKindParameter::None:
            break;
        }
    }
    return parameters;
}

void TFormPripojeni::Button2Click()
{
    reject();
}

// Empty when no kind is selected or when InterfaceDeviceOf finds no device for it. It uses the
// text now in the fields, so the answer follows an edited port before any start.
std::optional<TInterfaceDevice> TFormPripojeni::InterfaceDeviceOfRow(int kind) const
{
    const auto *description = DescriptionOfItem(kind);
    if (description == nullptr) {
        return std::nullopt;
    }
    std::string ipText;
    return InterfaceDeviceOf(static_cast<std::uint8_t>(kind), ParametersOfRows(*description, ipText));
}

std::string TFormPripojeni::DeviceOfRow(int kind) const
{
    const auto device = InterfaceDeviceOfRow(kind);
    return device ? device->Path : std::string();
}

void TFormPripojeni::ShowDeviceHint(const QString &hint)
{
    // The text is set first because the height below is measured from it. An empty hint takes the
    // minimum height back to 0 and hides the label.
    DeviceHint->setText(hint);
    // The grid measures the hint's height at its cell's width, which can be wider than the hint
    // may grow; measured at the hint's own width, no line is cut off.
    DeviceHint->setMinimumHeight(hint.isEmpty() ? 0 : DeviceHint->heightForWidth(DeviceHint->maximumWidth()));
    DeviceHint->setVisible(!hint.isEmpty());
}

void TFormPripojeni::DeviceButtonClick()
{
    const auto device = InterfaceDeviceOfRow(ComboBox2->currentIndex());
    if (!device) {
        return;
    }
    TDevicePicker picker(device->Key, device->Path, device->MapFile, {}, this);
    if (picker.exec() == QDialog::Accepted) {
        // The hint was about the device bound before, so it goes once another one has been
        // assigned.
        ShowDeviceHint({});
    }
}

void TFormPripojeni::DiagnosticsButtonClick()
{
    TLinkDiagnostics::ShowFor(parentWidget() != nullptr ? parentWidget() : this);
}

std::optional<TSearchInterface> TFormPripojeni::SearchInterfaceOfRows() const
{
    const int kind = ComboBox2->currentIndex();
    const auto *description = DescriptionOfItem(kind);
    if (description == nullptr) {
        return std::nullopt;
    }
    TSearchInterface link;
    link.Kind = static_cast<std::uint8_t>(kind);
    link.DriverParity = ParityCodeToDriver(ComboBox3->currentIndex());
    link.Device = DeviceOfRow(kind);
    // The pointer set here refers to link.IpAddress and may not survive a copy or move of the
    // structure, so TBusSearch sets it again before each use.
    link.Parameters = ParametersOfRows(*description, link.IpAddress);
    return link;
}

void TFormPripojeni::SearchButtonClick()
{
    const auto link = SearchInterfaceOfRows();
    if (Data == nullptr || !link) {
        return;
    }
    // The dialog gets Data itself, not a copy: it may close the connection, start it again and
    // store the new handle while it is open.
    TBusSearch search(Data, *link, this);
    if (search.exec() == QDialog::Accepted && search.Chosen()) {
        ConnectToFound(*search.Chosen());
    }
}

// Puts the find into the fields and runs the ordinary start, so it is validated and saved like
// typed input. The parity is still the one selected in the list, which is also the one the search
// used.
void TFormPripojeni::ConnectToFound(const TBusScanFound &found)
{
    Edit1->setText(QString::number(found.Address));
    Select(ComboBox1, BaudToSpeedCode(static_cast<std::uint32_t>(found.Baud)));
    Button1Click();
}
