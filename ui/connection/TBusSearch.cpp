/*
 * Searches one interface for modules over the chosen addresses and speeds and lets the user pick
 * one that answered. SearchButtonClick turns the controls into a plan and starts a worker thread;
 * Search opens its own link there, runs ScanBus and sends progress, finds and the end back as
 * queued calls to the window's thread. Finish then joins the worker and settles the controls.
 * While the worker runs, the window signals it only through the atomic stop_. A user connection on
 * the same device is closed before the worker starts, and the result of its restart is taken over
 * only after the join.
 */
#include "ui/connection/TBusSearch.h"

#include "link/LinkBinding.h"
#include "link/LinkErrorString.h"
#include "module/ConnectionConversions.h"
#include "module/DriverInitBlock.h"
#include "module/InterfaceDevice.h"
#include "module/LinkStartUp.h"
#include "module/OpenFailureHint.h"
#include "module/SpeedList.h"
#include "ui/common/WidgetNaming.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Addresses travel as std::uint8_t in the plan, so 255 is the highest one the spin boxes may
// offer.
constexpr int LastBusAddress = 255;

QString Plain(const std::string &text)
{
    return QString::fromStdString(text);
}

// "KV-430   v.1.05": the type name, then the version after " v.".
std::pair<QString, QString> ModelAndVersion(const std::string &identity)
{
    const QString text = Plain(identity);
    // The last mark counts, so an earlier " v." stays part of the name. In "KV-430   v.1.05" the
    // mark is at 8: the text before it trims to "KV-430", and the text from 8 + 3 = 11 is "1.05".
    // Without a mark the whole text is the model and the version is empty.
    const int mark = text.lastIndexOf(QStringLiteral(" v."));
    if (mark < 0)
        return {text.trimmed(), QString()};
    return {text.left(mark).trimmed(), text.mid(mark + 3).trimmed()};
}

// The connection as the user made it: the same settings, identified again, as every link start.
TLinkStartResult RestartedConnection(const TData &connection)
{
    return StartLink({connection.InterfaceKind,
                      DriverInitBlockOf(connection.InterfaceKind, InterfaceParametersOf(connection)),
                      static_cast<std::int32_t>(connection.BaudRate),
                      SpeedCodeToTimeout(BaudToSpeedCode(connection.BaudRate)),
                      ParityCodeToDriver(connection.Parity), connection.ModuleAddress});
}

} // namespace

// `record` may be null, in which case there is no connection to give way; otherwise it must
// outlive the dialog, because the destructor may still write to it.
TBusSearch::TBusSearch(TData *record, TSearchInterface link, QWidget *parent)
    : QDialog(parent), Data(record), Link(std::move(link))
{
    setObjectName(QStringLiteral("BusSearch"));
    setWindowTitle(tr(" Vyhledat moduly"));

    FirstAddress = Named(new QSpinBox(this), "FirstAddress");
    LastAddress = Named(new QSpinBox(this), "LastAddress");
    for (QSpinBox *box : {FirstAddress, LastAddress})
        box->setRange(0, LastBusAddress);
    LastAddress->setValue(LastBusAddress);
    FirstAddress->setAccessibleName(tr("Adresy od"));
    LastAddress->setAccessibleName(tr("Adresy do"));
    auto *firstLabel = new QLabel(tr("Adresy od"), this);
    auto *lastLabel = new QLabel(tr("do"), this);
    firstLabel->setBuddy(FirstAddress);
    lastLabel->setBuddy(LastAddress);

    auto *speeds = new QGroupBox(tr("Rychlosti"), this);
    auto *speedGrid = new QGridLayout(speeds);
    const std::vector<std::int32_t> searched = DefaultSearchSpeeds();
    for (std::size_t code = 0; code < SpeedBoxes.size(); ++code) {
        const std::int32_t baud = SpeedListBaud[code];
        SpeedBoxes[code] = new QCheckBox(QStringLiteral("%1 Bd").arg(baud), speeds);
        SpeedBoxes[code]->setObjectName(QStringLiteral("Speed%1").arg(baud));
        // Only the ticks come from DefaultSearchSpeeds; the box's place in SpeedBoxes is its index
        // in SpeedListBaud, and PlanOfWindow relies on that to find the box again.
        SpeedBoxes[code]->setChecked(std::ranges::find(searched, baud) != searched.end());
        // Three boxes to a row: code 4 lands in row 1, column 1.
        speedGrid->addWidget(SpeedBoxes[code], static_cast<int>(code / 3), static_cast<int>(code % 3));
    }
    FirstOnlyBox = Named(new QCheckBox(tr("Skončit u prvního nalezeného modulu"), this), "FirstOnlyBox");

    Progress = Named(new QProgressBar(this), "Progress");
    Progress->setAccessibleName(tr("Průběh hledání"));
    FoundList = Named(new QTreeWidget(this), "FoundList");
    FoundList->setHeaderLabels({tr("Adresa"), tr("Rychlost"), tr("Modul"), tr("Verze")});
    FoundList->setRootIsDecorated(false);
    FoundList->setAllColumnsShowFocus(true);
    FoundList->setMinimumSize(440, 160);
    auto *foundLabel = new QLabel(tr("Nalezené moduly"), this);
    foundLabel->setBuddy(FoundList);
    StatusLabel = Named(new QLabel(QStringLiteral(" "), this), "StatusLabel");
    // Driver texts end up here, and plain format keeps any markup characters in them from being
    // interpreted.
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusLabel->setWordWrap(true);

    SearchButton = Named(new QPushButton(tr("Hledat"), this), "SearchButton");
    StopButton = Named(new QPushButton(QStringLiteral("Stop"), this), "StopButton");
    ConnectButton = Named(new QPushButton(tr("Připojit"), this), "ConnectButton");
    CloseButton = Named(new QPushButton(tr("Zavřít"), this), "CloseButton");
    // QDialog would otherwise let Enter in a spin box press one of these buttons, which could
    // start a search by accident.
    for (QPushButton *button : {SearchButton, StopButton, ConnectButton, CloseButton})
        button->setAutoDefault(false);

    auto *addressRow = new QHBoxLayout;
    addressRow->addWidget(firstLabel);
    addressRow->addWidget(FirstAddress);
    addressRow->addWidget(lastLabel);
    addressRow->addWidget(LastAddress);
    addressRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SearchButton);
    buttons->addWidget(StopButton);
    buttons->addStretch();
    buttons->addWidget(ConnectButton);
    buttons->addWidget(CloseButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(addressRow);
    layout->addWidget(speeds);
    layout->addWidget(FirstOnlyBox);
    layout->addWidget(Progress);
    layout->addWidget(foundLabel);
    layout->addWidget(FoundList, 1);
    layout->addWidget(StatusLabel);
    layout->addLayout(buttons);

    connect(SearchButton, &QPushButton::clicked, this, &TBusSearch::SearchButtonClick);
    connect(StopButton, &QPushButton::clicked, this, &TBusSearch::StopButtonClick);
    connect(ConnectButton, &QPushButton::clicked, this, &TBusSearch::ConnectButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &TBusSearch::reject);
    connect(FoundList, &QTreeWidget::currentItemChanged, this, &TBusSearch::EnableControls);
    connect(FoundList, &QTreeWidget::itemDoubleClicked, this, &TBusSearch::ConnectButtonClick);
    EnableControls();
}

TBusSearch::~TBusSearch()
{
    // The worker uses this object's members, and destroying a joinable std::thread ends the
    // program, so the join comes first. A queued Finish may no longer run after that, so the
    // restarted connection has to be handed to Data here or its open handle would be lost.
    StopAndWait();
    TakeRestartedConnection();
}

// The two bounds may be typed in either order: 20 and 5 give the addresses 5 to 20. The loop
// counts in int because a std::uint8_t would wrap from 255 to 0 and never pass the end.
TBusScanPlan TBusSearch::PlanOfWindow() const
{
    TBusScanPlan plan;
    const int first = std::min(FirstAddress->value(), LastAddress->value());
    const int last = std::max(FirstAddress->value(), LastAddress->value());
    for (int address = first; address <= last; ++address)
        plan.Addresses.push_back(static_cast<std::uint8_t>(address));
    // The commonest speeds first, so that a module turns up early.
    for (const std::int32_t baud : CommonestSpeedsFirst()) {
        // The position in SpeedListBaud is the box's index. A speed the list does not hold gives
        // the list's length, and the bound below drops it just like a speed that has no box.
        const auto code = std::ranges::find(SpeedListBaud, baud) - SpeedListBaud.begin();
        if (code < static_cast<std::ptrdiff_t>(SpeedBoxes.size()) &&
            SpeedBoxes[static_cast<std::size_t>(code)]->isChecked())
            plan.Speeds.push_back(baud);
    }
    plan.DriverParity = Link.DriverParity;
    plan.FirstOnly = FirstOnlyBox->isChecked();
    return plan;
}

void TBusSearch::SearchButtonClick()
{
    // Assigning to worker_ while it is still joinable would terminate the program.
    if (Running())
        return;
    const TBusScanPlan plan = PlanOfWindow();
    if (plan.Speeds.empty()) {
        StatusLabel->setText(tr("Vyberte alespoň jednu rychlost."));
        return;
    }
    // A device takes one link at a time: the connection gives way when it uses the one searched.
    if (Data != nullptr && Data->Connected && Data->LinkHandle != 0 && SearchUsesTheConnectionsDevice()) {
        // LinkClose works on a local copy of the handle, and what it leaves there goes back into
        // Data. The copy for the restart is taken last, so it holds the settings of a connection
        // that is already closed.
        std::int32_t handle = Data->LinkHandle;
        LinkClose(Data->InterfaceKind, handle);
        Data->LinkHandle = handle;
        Data->Connected = false;
        restartOf_ = *Data;
    }

    // A row of FoundList is an index into found_, so the two are emptied together.
    found_.clear();
    chosen_.reset();
    FoundList->clear();
    // One step for each pair of address and speed: 256 addresses at 2 speeds make 512 steps.
    Progress->setRange(0, static_cast<int>(plan.Addresses.size() * plan.Speeds.size()));
    Progress->setValue(0);
    StatusLabel->setText(tr("Hledám…"));
    // The flag may still be set from an earlier stop and would end the new search at once, so it
    // is cleared before the thread starts. EnableControls comes after the start because Running()
    // looks at worker_.
    stop_ = false;
    worker_ = std::thread([this, plan] { Search(plan); });
    EnableControls();
}

void TBusSearch::Search(TBusScanPlan plan)
{
    // Runs on the worker: the window is reached only through queued calls.
    const QPointer<TBusSearch> window(this);
    // Wraps a call so that it runs later in the window's thread. The functions given to it capture
    // by value, since the worker's locals may be gone by the time they run.
    const auto post = [window](auto function) {
        QMetaObject::invokeMethod(
            window,
            [window, function] {
                if (window)
                    function(*window);
            },
            Qt::QueuedConnection);
    };
    const TSearchInterface link = Link;
    // IpAddress is a bare pointer; pointing it at the local copy of the link keeps its text alive
    // until Search returns.
    TInterfaceParameters parameters = link.Parameters;
    parameters.IpAddress = link.IpAddress.c_str();
    if (TakesTimeoutFromInitBlock(link.Kind)) {
        // Such a driver's wait comes from its Init block: the longest the chosen speeds need.
        std::int32_t timeout = 1;
        // One Init block serves the whole scan, so the slowest speed decides: speeds needing 50
        // and 400 ms give 400.
        for (const std::int32_t baud : plan.Speeds)
            timeout = std::max(timeout, ScanTimeoutMs(link.Kind, baud, plan.AnswerTime));
        parameters.UdpTimeoutMs = static_cast<std::uint32_t>(timeout);
    }
    std::int32_t handle = 0;
    const std::int32_t opened = LinkOpen(link.Kind, handle, DriverInitBlockOf(link.Kind, parameters));
    if (opened != 0) {
        const std::string text = LinkErrorString(link.Kind, opened);
        // The restart is attempted even though the search never began, because the connection was
        // closed for it. It is done before Finish is posted, so the result is there once Finish
        // has joined the thread.
        if (restartOf_)
            restarted_ = RestartedConnection(*restartOf_);
        post([opened, text](TBusSearch &self) { self.Finish({}, opened, text); });
        return;
    }
    TBusScanHooks hooks;
    hooks.Progress = [post](const TBusScanProgress &progress) {
        post([progress](TBusSearch &self) { self.ShowProgress(progress); });
    };
    hooks.Found = [post](const TBusScanFound &found) {
        post([found](TBusSearch &self) { self.AddFound(found); });
    };
    // Capturing `this` works because both Finish and the destructor join the thread before the
    // object can go away.
    hooks.StopRequested = [this] { return stop_.load(); };
    const TBusScanResult result = ScanBus(link.Kind, handle, plan, hooks);
    // The search's own link must be closed before the user's connection is started again, as the
    // device takes one link at a time.
    LinkClose(link.Kind, handle);
    if (restartOf_)
        restarted_ = RestartedConnection(*restartOf_);
    // Posted last, so the finds queued earlier are already in found_ when Finish counts them.
    post([result](TBusSearch &self) { self.Finish(result, 0, {}); });
}

void TBusSearch::ShowProgress(const TBusScanProgress &progress)
{
    Progress->setValue(static_cast<int>(progress.Step));
    StatusLabel->setText(tr("Hledám: adresa %1 při %2 Bd, nalezeno %3.")
                             .arg(progress.Address)
                             .arg(progress.Baud)
                             .arg(progress.Found));
}

void TBusSearch::AddFound(const TBusScanFound &found)
{
    found_.push_back(found);
    auto [model, version] = ModelAndVersion(found.ModuleName);
    // A module that answered but gave no identification is still listed, with the reason in place
    // of its model, because its address and speed are enough to choose it.
    if (IdentificationUnanswered(found))
        model = tr("(odpovídá, neodpověděl na identifikaci: chyba %1)").arg(found.ErrorCode);
    else if (found.ErrorCode != 0)
        model = tr("(odpovídá, identifikaci odmítl: chyba %1)").arg(found.ErrorCode);
    new QTreeWidgetItem(
        FoundList, {QString::number(found.Address), QStringLiteral("%1 Bd").arg(found.Baud), model, version});
    // The first find becomes the current row, so "Připojit" is usable as soon as the search ends.
    if (FoundList->currentItem() == nullptr)
        FoundList->setCurrentItem(FoundList->topLevelItem(0));
}

// Data must not be null here; the caller checks it first. The address pointer is set anew because
// Link was copied and moved since its parameters were read.
bool TBusSearch::SearchUsesTheConnectionsDevice() const
{
    TInterfaceParameters searched = Link.Parameters;
    searched.IpAddress = Link.IpAddress.c_str();
    return SameInterfaceDevice(Data->InterfaceKind, InterfaceParametersOf(*Data), Link.Kind, searched);
}

void TBusSearch::TakeRestartedConnection()
{
    if (!restarted_)
        return;
    // Taking the value empties restarted_, so the destructor's call after Finish does nothing. A
    // failed restart leaves Connected false and the old module name in place.
    const TLinkStartResult started = *std::exchange(restarted_, std::nullopt);
    restartOf_.reset();
    Data->Connected = started.Code == 0;
    Data->LinkHandle = started.Handle;
    if (Data->Connected)
        Data->ModuleName = started.ModuleName;
}

void TBusSearch::Finish(const TBusScanResult &result, std::int32_t openCode, const std::string &openText)
{
    // The join makes Running() false, which EnableControls and a pending close depend on, and it
    // makes what the thread wrote to restarted_ visible here.
    if (worker_.joinable())
        worker_.join();
    TakeRestartedConnection();
    if (openCode != 0) {
        const QString hint = Plain(OpenFailureHint(openCode, Link.Device, ChooseWithPickerText()));
        StatusLabel->setText(tr("Rozhraní nelze otevřít: %1").arg(Plain(openText)) +
                             (hint.isEmpty() ? QString() : QStringLiteral("\n") + hint));
    } else if (result.Outcome == TBusScanOutcome::LinkError) {
        StatusLabel->setText(tr("Hledání přerušila chyba rozhraní: %1").arg(Plain(result.ErrorText)));
    } else {
        QString text =
            result.Outcome == TBusScanOutcome::Stopped ? tr("Hledání zastaveno.") : tr("Hledání dokončeno.");
        text += tr(" Nalezeno modulů: %1.").arg(found_.size());
        for (const TSkippedSpeed &skipped : result.SkippedSpeeds)
            text += tr(" %1 Bd vynechána: %2.").arg(skipped.Baud).arg(Plain(skipped.Text));
        // A search that ran to its end shows a full bar whatever step was reported last; a stopped
        // one keeps the bar where it was.
        if (result.Outcome != TBusScanOutcome::Stopped)
            Progress->setValue(Progress->maximum());
        StatusLabel->setText(text);
    }
    EnableControls();
    // The base class is called directly, and the flag is cleared on the way so that it cannot
    // close the dialog after a later search.
    if (std::exchange(closeWhenStopped_, false))
        QDialog::reject();
}

void TBusSearch::EnableControls()
{
    const bool running = Running();
    SearchButton->setEnabled(!running);
    StopButton->setEnabled(running);
    ConnectButton->setEnabled(!running && FoundList->currentItem() != nullptr);
    FirstAddress->setEnabled(!running);
    LastAddress->setEnabled(!running);
    FirstOnlyBox->setEnabled(!running);
    for (QCheckBox *box : SpeedBoxes)
        box->setEnabled(!running);
}

// Only asks for the end: the worker sees the flag through the StopRequested hook, and the controls
// change when Finish arrives.
void TBusSearch::StopButtonClick()
{
    stop_ = true;
    StatusLabel->setText(tr("Zastavuji…"));
}

void TBusSearch::ConnectButtonClick()
{
    const int row = FoundList->indexOfTopLevelItem(FoundList->currentItem());
    // A double click gets here whatever the button's state, so the conditions are tested again.
    // With no current item the row is -1.
    if (Running() || row < 0 || row >= static_cast<int>(found_.size()))
        return;
    chosen_ = found_[static_cast<std::size_t>(row)];
    accept();
}

// Blocks the window's thread until the worker has ended, so it is meant for destruction; the
// "Stop" button uses the flag alone.
void TBusSearch::StopAndWait()
{
    stop_ = true;
    // The exchange under way ends within its timeout.
    if (worker_.joinable())
        worker_.join();
}

void TBusSearch::reject()
{
    // Closing now would hide the dialog under a live search. The wish is remembered, and Finish
    // carries it out after the join.
    if (Running()) {
        StopButtonClick();
        closeWhenStopped_ = true;
        return;
    }
    QDialog::reject();
}
