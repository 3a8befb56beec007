/*
 * Shows a row for each analog input of a simulated module and reads, sets or shorts the applied
 * value over the simulator's control socket. Each exchange has a connection of its own: Ask stores
 * the request lines and a callback and connects, the socket's handlers send the lines and gather
 * the answers, and Finish closes the connection and passes the reply lines on. The pending lines,
 * received bytes and callback belong to the one exchange in progress, so a request made while the
 * panel is busy is dropped, not queued. Signals and a timer drive it all, so no call here waits
 * for the simulator.
 */
#include "simpanel/TSimulatorPanel.h"

#include "platform/DecimalSeparator.h"
#include "sim/ControlSocket.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// kvsim answers at once; a silent one is given up on.
constexpr int ReplyLimitMs = 3000;
// kvsim takes values within +-1000.
constexpr double LargestValue = 1000.0;
// QLineEdit applies this limit to text set by code as well as to typed text.
constexpr int ValueLength = 12;

// With a decimal comma 9.5 becomes 9,5; ApplyInput turns it back before parsing.
QString Localised(QString number)
{
    return number.replace(QLatin1Char('.'), QLatin1Char(DecimalSeparator()));
}

} // namespace

TSimulatorPanel::TSimulatorPanel(QString socketPath, QWidget *parent)
    : QWidget(parent), socketPath_(std::move(socketPath)), socket_(new QLocalSocket(this)),
      timeout_(new QTimer(this))
{
    setObjectName(QStringLiteral("SimulatorPanel"));
    setWindowTitle(tr("Simulovaný modul"));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    // Rows for all possible inputs are built hidden; Refresh shows those the simulator confirms.
    for (int input = 0; input < MaxInputs; ++input) {
        TInputRow &row = Inputs[input];
        row.Name = new QLabel(QStringLiteral("AIN%1").arg(input), this);
        row.Value = new QLineEdit(this);
        row.Value->setMaxLength(ValueLength);
        row.Value->setAccessibleName(tr("Přiložená hodnota AIN%1").arg(input));
        row.Name->setBuddy(row.Value);
        row.Unit = new QLabel(QStringLiteral("V"), this);
        row.Unit->setMinimumWidth(24);
        row.Short = new QPushButton(tr("Zkratovat"), this);
        row.Short->setAccessibleName(tr("Zkratovat AIN%1").arg(input));
        row.Apply = new QPushButton(tr("Přiložit"), this);
        row.Apply->setAccessibleName(tr("Přiložit na AIN%1").arg(input));
        const QList<QWidget *> widgets{row.Name, row.Value, row.Unit, row.Short, row.Apply};
        for (int column = 0; column < widgets.size(); ++column) {
            grid->addWidget(widgets[column], input, column);
            widgets[column]->setVisible(false);
        }
        // The input number is captured by value, because the loop variable is gone by the time a
        // button is clicked.
        connect(row.Short, &QPushButton::clicked, this, [this, input] { ShortInput(input); });
        connect(row.Apply, &QPushButton::clicked, this, [this, input] { ApplyInput(input); });
        connect(row.Value, &QLineEdit::returnPressed, this, [this, input] { ApplyInput(input); });
    }
    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setWordWrap(true);
    // Two lines are kept for it, so that the window does not change size with its text.
    Status->setMinimumHeight(2 * fontMetrics().lineSpacing());
    Status->setMinimumWidth(320);
    Status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(Status);

    // One run of the timer covers the whole exchange, from connecting to the last reply line.
    timeout_->setSingleShot(true);
    connect(timeout_, &QTimer::timeout, this, [this] { Finish(tr("Simulátor neodpověděl včas.")); });
    connect(socket_, &QLocalSocket::connected, this, [this] {
        // Values for a simulator of somebody else's are not ours to set.
        if (!kvsim::PeerIsThisUser(static_cast<int>(socket_->socketDescriptor()))) {
            Finish(tr("Simulátor na %1 patří jinému uživateli.").arg(socketPath_));
            return;
        }
        socket_->write(pending_.join(QLatin1Char('\n')).toUtf8() + '\n');
    });
    // Replies may arrive in pieces, so the exchange ends only when there are as many line breaks
    // as request lines. The bytes are decoded in Finish, so a character split between two pieces
    // stays whole.
    connect(socket_, &QLocalSocket::readyRead, this, [this] {
        received_ += socket_->readAll();
        if (received_.count('\n') >= pending_.size())
            Finish({});
    });
    // An error signalled outside an exchange is ignored, so that it does not overwrite the message
    // on show.
    connect(socket_, &QLocalSocket::errorOccurred, this, [this] {
        if (Busy())
            Finish(tr("Simulátor neodpovídá na %1 (%2). Spusťte kvsim s --control, jako scripts/run.sh.")
                       .arg(socketPath_, socket_->errorString()));
    });
    // Comes last because it needs the handlers connected and the Status label in place.
    Refresh();
}

// Asks for all inputs in one exchange and matches replies to rows by position. When the exchange
// fails the callback does not run, and the rows stay as they were.
void TSimulatorPanel::Refresh()
{
    QStringList lines;
    for (int input = 0; input < MaxInputs; ++input)
        lines << QStringLiteral("ain %1").arg(input);
    Ask(lines, [this](const QStringList &replies) {
        for (int input = 0; input < MaxInputs; ++input) {
            // value() yields an empty string for a missing line, which ShowReply rejects, so that
            // row is hidden.
            const bool present = ShowReply(input, replies.value(input));
            const TInputRow &row = Inputs[input];
            for (QWidget *widget : {static_cast<QWidget *>(row.Name), static_cast<QWidget *>(row.Value),
                                    static_cast<QWidget *>(row.Unit), static_cast<QWidget *>(row.Short),
                                    static_cast<QWidget *>(row.Apply)})
                widget->setVisible(present);
        }
        Status->setText(tr("Zadejte hodnotu a stiskněte Přiložit, nebo vstup zkratujte."));
    });
}

void TSimulatorPanel::ShortInput(int input)
{
    // ApplyInput checks this too, but by then the field would show a zero that was not applied.
    if (Busy())
        return;
    Inputs[input].Value->setText(Localised(QStringLiteral("0")));
    ApplyInput(input);
}

void TSimulatorPanel::ApplyInput(int input)
{
    if (Busy())
        return;
    QString typed = Inputs[input].Value->text().trimmed();
    typed.replace(QLatin1Char(','), QLatin1Char('.'));
    bool number = false;
    const double value = typed.toDouble(&number);
    if (!number || !std::isfinite(value) || std::fabs(value) > LargestValue) {
        Status->setText(tr("Hodnota AIN%1 musí být číslo od -1000 do 1000, například %2.")
                            .arg(input)
                            .arg(Localised(QStringLiteral("9.5"))));
        return;
    }
    // Ten significant digits, with a point whatever the locale: 9,5 typed for input 0 is sent as
    // ain 0 9.5.
    Ask({QStringLiteral("ain %1 %2").arg(input).arg(value, 0, 'g', 10)},
        [this, input](const QStringList &replies) {
            // ShowReply has just rewritten the field and the unit from the reply, so the message
            // names what the simulator confirmed, not what was typed.
            if (ShowReply(input, replies.value(0)))
                Status->setText(tr("Na vstupu AIN%1 je nyní %2 %3.")
                                    .arg(input)
                                    .arg(Inputs[input].Value->text(), Inputs[input].Unit->text()));
            else
                Status->setText(tr("Simulátor hodnotu odmítl: %1").arg(replies.value(0)));
        });
}

void TSimulatorPanel::Ask(const QStringList &lines, TReplies replies)
{
    if (Busy())
        return;
    // The state and the timer are set before connecting, because the socket may signal success or
    // an error from within connectToServer.
    pending_ = lines;
    received_.clear();
    replies_ = std::move(replies);
    timeout_->start(ReplyLimitMs);
    socket_->connectToServer(socketPath_);
}

// Ends an exchange, with an empty failure text for success. The callback is moved out and the
// state and socket are cleared before it runs, so that it could start another exchange. The line
// break after the last reply leaves one extra empty string in the list, which lookups by position
// do not reach.
void TSimulatorPanel::Finish(const QString &failure)
{
    timeout_->stop();
    const QStringList replies = QString::fromUtf8(received_).split(QLatin1Char('\n'));
    const TReplies done = std::exchange(replies_, {});
    pending_.clear();
    socket_->abort();
    if (!failure.isEmpty())
        Status->setText(failure);
    else if (done)
        done(replies);
}

// Accepts exactly four words, such as ok AIN0 9.5 V, with the name matching the input asked for.
// Anything else, a refusal included, returns false and leaves the row's texts untouched.
bool TSimulatorPanel::ShowReply(int input, const QString &reply)
{
    const QStringList words = reply.split(QLatin1Char(' '));
    if (words.size() != 4 || words[0] != QStringLiteral("ok") ||
        words[1] != QStringLiteral("AIN%1").arg(input))
        return false;
    Inputs[input].Value->setText(Localised(words[2]));
    Inputs[input].Unit->setText(words[3]);
    return true;
}
