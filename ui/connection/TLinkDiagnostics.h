#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTimer;

// Counters of the link since it was opened and its last frames, refreshed while the window is
// open; nothing of it runs while it is closed. A window of its own beside the dialogs.
class TLinkDiagnostics : public QWidget {
    Q_OBJECT

public:
    explicit TLinkDiagnostics(QWidget *parent = nullptr);

    // Shows the one diagnostics window of the owner, making it when there is none.
    static TLinkDiagnostics *ShowFor(QWidget *owner);

    QLabel *ExchangesValue;
    QLabel *TimeoutsValue;
    QLabel *ChecksumErrorsValue;
    QLabel *RefusalsValue;
    QLabel *OtherErrorsValue;
    QLabel *MeanReplyValue;
    QLabel *WorstReplyValue;
    QPlainTextEdit *FrameLog;
    QPushButton *CopyButton;
    QPushButton *CloseButton;
    QStatusBar *StatusBar1;
    QLabel *StatusPanel;

    // Redraws when the journal moved since the last time.
    void Refresh();
    // Counters and frames as plain text, as the copy button puts them on the clipboard.
    QString ReportText() const;
    void CopyButtonClick();

private:
    QTimer *RefreshTimer;
    std::uint64_t ShownRevision = ~std::uint64_t{0};
};
