#pragma once

#include "core/InterfaceKinds.h"
#include "core/TData.h"
#include "module/BusScan.h"
#include "module/LinkStartUp.h"

#include <QDialog>

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTreeWidget;

// The interface a search runs on, as the connection dialog's rows describe it.
struct TSearchInterface {
    std::uint8_t Kind = 0;
    TInterfaceParameters Parameters; // their IP address is IpAddress, set when the block is made
    std::string IpAddress;
    std::int32_t DriverParity = 0;
    std::string Device; // the serial device the kind uses, for the hint when it cannot be opened
};

// Searches one interface for modules whose address or speed is unknown. The search opens a link
// of its own on a thread of its own while it runs (the window stays responsive). The user's
// connection stays open unless it uses the device searched: then it is closed first and started
// again on the search's thread once the search is over. A close during the search stops it and
// takes effect when it has ended. "Připojit" hands the chosen module back to the connection dialog.
class TBusSearch : public QDialog {
    Q_OBJECT

public:
    TBusSearch(TData *record, TSearchInterface link, QWidget *parent = nullptr);
    ~TBusSearch() override;

    QSpinBox *FirstAddress;
    QSpinBox *LastAddress;
    std::array<QCheckBox *, 9> SpeedBoxes{}; // the nine speeds of the connection dialog
    QCheckBox *FirstOnlyBox;
    QProgressBar *Progress;
    QTreeWidget *FoundList;
    QLabel *StatusLabel;
    QPushButton *SearchButton;
    QPushButton *StopButton;
    QPushButton *ConnectButton;
    QPushButton *CloseButton;

    bool Running() const { return worker_.joinable(); }
    // The module chosen with "Připojit".
    const std::optional<TBusScanFound> &Chosen() const { return chosen_; }
    const std::vector<TBusScanFound> &Found() const { return found_; }

    void SearchButtonClick();
    void StopButtonClick();
    void ConnectButtonClick();

    void reject() override;

private:
    TBusScanPlan PlanOfWindow() const;
    void Search(TBusScanPlan plan);
    void ShowProgress(const TBusScanProgress &progress);
    void AddFound(const TBusScanFound &found);
    void Finish(const TBusScanResult &result, std::int32_t openCode, const std::string &openText);
    void EnableControls();
    void StopAndWait();
    bool SearchUsesTheConnectionsDevice() const;
    // Data takes the connection the search's thread started again; the thread has ended.
    void TakeRestartedConnection();

    TData *Data;
    TSearchInterface Link;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::vector<TBusScanFound> found_;
    std::optional<TBusScanFound> chosen_;
    // The user's connection as closed for the search, started again on the search's thread: only
    // that thread touches them while it runs.
    std::optional<TData> restartOf_;
    std::optional<TLinkStartResult> restarted_;
    bool closeWhenStopped_ = false;
};
