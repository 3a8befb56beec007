#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QLocalSocket;
class QPushButton;
class QTimer;

// A window beside the tool that sets what is applied to the inputs of the module kvsim
// simulates, through kvsim's control socket (kvsim --control): an input shorted for the zero of
// a calibration, a value applied for its span. It shows the inputs the module has; every request
// goes out on a connection of its own and nothing waits for kvsim in the event loop.
class TSimulatorPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int MaxInputs = 8;

    explicit TSimulatorPanel(QString socketPath, QWidget *parent = nullptr);

    struct TInputRow {
        QLabel *Name;
        QLineEdit *Value;
        QLabel *Unit;
        QPushButton *Short; // "Zkratovat"
        QPushButton *Apply; // "Přiložit"
    };
    std::array<TInputRow, MaxInputs> Inputs{};
    QLabel *Status;

    // Asks kvsim what each input has now; the rows of the inputs the module has are shown.
    void Refresh();
    void ShortInput(int input);
    void ApplyInput(int input);
    // True while a request is out.
    bool Busy() const { return !pending_.isEmpty(); }

private:
    using TReplies = std::function<void(const QStringList &replies)>;
    // The request lines on one connection; the reply lines, or nothing and a status, come back.
    void Ask(const QStringList &lines, TReplies replies);
    void Finish(const QString &failure);
    // "ok AIN0 9.5 V": the row shows the value and its unit; false for anything else.
    bool ShowReply(int input, const QString &reply);

    QString socketPath_;
    QLocalSocket *socket_;
    QTimer *timeout_;
    QStringList pending_;
    QByteArray received_;
    TReplies replies_;
};
