/*
 * Shows a live view of the link journal in a separate window: counters, the latest frames and a
 * warning when timeouts pile up. A timer drives Refresh, which compares the journal's revision
 * with the one last drawn and rebuilds the labels and the log only when they differ. The helpers
 * at the top turn one journal frame into one line of text. The copied report is built from the
 * widgets, not from the journal, so it holds what the last redraw put on screen. ShowFor is the
 * way in that keeps one window per owner.
 */
#include "ui/connection/TLinkDiagnostics.h"

#include "link/LinkJournal.h"
#include "ui/common/StatusPanel.h"
#include "ui/common/WidgetNaming.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Poll period of the journal; a tick that finds nothing new costs one revision comparison.
constexpr int RefreshMs = 200;

// The macro only marks the text for extraction. The translation happens at tr() in the
// constructor, which looks it up under the class name, so the context given here must stay equal
// to it.
const char *const FrameExplanation = QT_TRANSLATE_NOOP(
    "TLinkDiagnostics",
    "Rámec je zde jedna zpráva tak, jak ji program předává ovladači rozhraní (→ dotaz: adresa, příkaz, "
    "parametr, status, D1–D4) a jak ji od něj dostává (← odpověď: status, D1–D4). Bajty na vedení "
    "(Vexlink-2, Modbus RTU, UDP) i opakované pokusy skládá ovladač. Počty platí od posledního "
    "připojení.");

QString Milliseconds(std::chrono::microseconds time)
{
    // One decimal place is kept: 12345 µs gives "12.3 ms".
    return QStringLiteral("%1 ms").arg(static_cast<double>(time.count()) / 1000.0, 0, 'f', 1);
}

QString Hex(const TJournalFrame &frame)
{
    // Only the first ByteCount entries of Bytes are read. Each becomes two upper-case digits
    // padded with zero, so 10 and 255 give "0A FF".
    QStringList bytes;
    for (std::size_t i = 0; i < frame.ByteCount; ++i)
        bytes << QStringLiteral("%1").arg(frame.Bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    return bytes.join(QLatin1Char(' '));
}

QString FrameLine(const TJournalFrame &frame)
{
    // The frame's time is cut to whole milliseconds since the epoch and shown as local time of
    // day, without the date.
    const QString time =
        QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(frame.Time.time_since_epoch()).count())
            .toString(QStringLiteral("HH:mm:ss.zzz"));
    // A request line ends here; the reply time and the error below are written only for the other
    // direction.
    if (frame.Direction == TFrameDirection::Request)
        return QStringLiteral("%1  →  %2").arg(time, Hex(frame));
    // A reply without bytes gets a dash, so the line still shows that the exchange ended.
    QString line =
        QStringLiteral("%1  ←  %2").arg(time, frame.ByteCount > 0 ? Hex(frame) : QStringLiteral("—"));
    line += QStringLiteral("   (%1").arg(Milliseconds(frame.ReplyTime));
    // The code is filled in before the text, so a percent sign inside the error text can't be
    // taken for a placeholder. Error 5 after 12.3 ms ends the line with "(12.3 ms, chyba 5: …)".
    if (frame.ErrorCode != 0)
        line += QCoreApplication::translate("TLinkDiagnostics", ", chyba %1: %2")
                    .arg(frame.ErrorCode)
                    .arg(QString::fromStdString(frame.ErrorText));
    return line + QLatin1Char(')');
}

QLabel *ValueLabel(QWidget *parent, const char *name)
{
    auto *label = Named(new QLabel(parent), name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// Qt::Window gives a top-level window although it has a parent; the parent still owns it and
// deletes it with itself.
TLinkDiagnostics::TLinkDiagnostics(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("LinkDiagnostics"));
    setWindowTitle(tr(" Diagnostika linky"));
    // Closing destroys the window, so a pointer from ShowFor must not be kept past that. The next
    // ShowFor builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *explanation = new QLabel(tr(FrameExplanation), this);
    explanation->setWordWrap(true);

    ExchangesValue = ValueLabel(this, "ExchangesValue");
    TimeoutsValue = ValueLabel(this, "TimeoutsValue");
    ChecksumErrorsValue = ValueLabel(this, "ChecksumErrorsValue");
    RefusalsValue = ValueLabel(this, "RefusalsValue");
    OtherErrorsValue = ValueLabel(this, "OtherErrorsValue");
    MeanReplyValue = ValueLabel(this, "MeanReplyValue");
    WorstReplyValue = ValueLabel(this, "WorstReplyValue");
    auto *counters = new QFormLayout;
    counters->addRow(tr("Výměny (dotaz a odpověď)"), ExchangesValue);
    counters->addRow(tr("Modul neodpověděl (timeout)"), TimeoutsValue);
    counters->addRow(tr("Chyby kontrolního součtu"), ChecksumErrorsValue);
    counters->addRow(tr("Odmítnuté dotazy"), RefusalsValue);
    counters->addRow(tr("Jiné chyby"), OtherErrorsValue);
    counters->addRow(tr("Průměrná doba odpovědi"), MeanReplyValue);
    counters->addRow(tr("Nejdelší doba odpovědi"), WorstReplyValue);

    auto *logLabel = new QLabel(tr("Posledních %1 rámců").arg(JournalFrameCapacity), this);
    FrameLog = Named(new QPlainTextEdit(this), "FrameLog");
    FrameLog->setReadOnly(true);
    FrameLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    FrameLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    FrameLog->setMinimumSize(620, 260);
    logLabel->setBuddy(FrameLog);
    // The window's height counts the explanation's lines at the narrowest the window gets, so that
    // a longer translation does not push the log under the buttons.
    explanation->setMinimumHeight(explanation->heightForWidth(FrameLog->minimumWidth()));

    CopyButton = Named(new QPushButton(tr("Kopírovat"), this), "CopyButton");
    CloseButton = Named(new QPushButton(tr("Zavřít"), this), "CloseButton");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CopyButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);

    StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel = AddStatusPanel(StatusBar1, QStringLiteral("StatusPanel0"), QStringLiteral(" "), 0, 1);
    // The warning wraps in room kept for it from the start: the window neither widens past the
    // screen nor grows when it comes.
    StatusPanel->setWordWrap(true);
    StatusPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Room for two lines of text plus the frame at top and bottom: a line spacing of 16 and a
    // frame of 1 give 32 + 2 + 2 = 36 pixels.
    StatusPanel->setFixedHeight(2 * StatusPanel->fontMetrics().lineSpacing() + 2 * StatusPanel->frameWidth() +
                                2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(counters);
    layout->addWidget(logLabel);
    // The log alone has a stretch factor, so it takes the extra height when the window is
    // enlarged.
    layout->addWidget(FrameLog, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);

    connect(CopyButton, &QPushButton::clicked, this, &TLinkDiagnostics::CopyButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    RefreshTimer = new QTimer(this);
    connect(RefreshTimer, &QTimer::timeout, this, &TLinkDiagnostics::Refresh);
    RefreshTimer->start(RefreshMs);
    // Drawn at once, since the first timeout comes only after a full period. All widgets that
    // Refresh writes to must exist by now.
    Refresh();
}

// Looks for the window among the owner's direct children and creates it only if none is there, so
// repeated calls bring the same window forward. The owner must not be null.
TLinkDiagnostics *TLinkDiagnostics::ShowFor(QWidget *owner)
{
    auto *window = owner->findChild<TLinkDiagnostics *>(QString(), Qt::FindDirectChildrenOnly);
    if (window == nullptr)
        window = new TLinkDiagnostics(owner);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void TLinkDiagnostics::Refresh()
{
    // The revision is read before the data. If the journal changes in between, the remembered
    // number is already outdated and the next tick draws again; read afterwards, it could hide
    // that change.
    const std::uint64_t revision = JournalRevision();
    if (revision == ShownRevision)
        return;
    ShownRevision = revision;
    const TLinkCounters counters = JournalCounters();
    ExchangesValue->setText(QString::number(counters.Exchanges));
    TimeoutsValue->setText(QString::number(counters.Timeouts));
    ChecksumErrorsValue->setText(QString::number(counters.ChecksumErrors));
    RefusalsValue->setText(QString::number(counters.Refusals));
    OtherErrorsValue->setText(QString::number(counters.OtherErrors));
    const auto mean = counters.MeanReplyTime();
    // Without a mean there is no reply time to show, so the worst time gets a dash too instead of
    // a figure that would look measured.
    MeanReplyValue->setText(mean ? Milliseconds(*mean) : QStringLiteral("–"));
    WorstReplyValue->setText(mean ? Milliseconds(counters.WorstReplyTime) : QStringLiteral("–"));

    QStringList lines;
    for (const TJournalFrame &frame : JournalFrames())
        lines << FrameLine(frame);
    FrameLog->setPlainText(lines.join(QLatin1Char('\n')));
    // Replacing the whole text puts the view back at the top, so each redraw scrolls to the last
    // line.
    FrameLog->verticalScrollBar()->setValue(FrameLog->verticalScrollBar()->maximum());

    // The single space overwrites an earlier warning once the timeouts no longer pile up.
    ShowStatusText(StatusPanel, counters.TimeoutsPileUp()
                                    ? tr(" Modul opakovaně neodpovídá (%1 z posledních %2 výměn): "
                                         "zkontrolujte adresu, rychlost a vedení.")
                                          .arg(counters.RecentTimeouts)
                                          .arg(RecentWindow)
                                    : QStringLiteral(" "));
}

// Builds plain text with one "name: value" line per counter, then a blank line and the log. Some
// names are shorter than those in the window, so a changed counter has to be edited in both
// places.
QString TLinkDiagnostics::ReportText() const
{
    QString text;
    const auto row = [&text](const QString &name, const QLabel *value) {
        text += name + QStringLiteral(": ") + value->text() + QLatin1Char('\n');
    };
    row(tr("Výměny"), ExchangesValue);
    row(tr("Timeouty"), TimeoutsValue);
    row(tr("Chyby kontrolního součtu"), ChecksumErrorsValue);
    row(tr("Odmítnuté dotazy"), RefusalsValue);
    row(tr("Jiné chyby"), OtherErrorsValue);
    row(tr("Průměrná doba odpovědi"), MeanReplyValue);
    row(tr("Nejdelší doba odpovědi"), WorstReplyValue);
    return text + QLatin1Char('\n') + FrameLog->toPlainText() + QLatin1Char('\n');
}

void TLinkDiagnostics::CopyButtonClick()
{
    QApplication::clipboard()->setText(ReportText());
}
