#pragma once

#include "core/TModuleConfig.h"
#include "module/ConfigTransfer.h"
#include "ui/common/TModuleWindow.h"

#include <functional>
#include <optional>
#include <vector>

class QPushButton;
class QVBoxLayout;

// The frame shared by the configuration dialogs: a working copy of the module settings and the
// buttons "Zapsat", "Přečíst", "Ok" and "Cancel". A dialog supplies its controls, its list of
// steps, PrectiOkno and ZapisOkno.
//
// While a transfer runs the window keeps processing events, so the four buttons are disabled
// and requests to close between exchanges are ignored until it ends; a handler called during a
// transfer returns at once instead of starting a second transfer inside the first. A close asked
// for during a long wait for an exchange ends the transfer after that exchange and then closes.
class TConfigDialog : public TModuleWindow {
    Q_OBJECT

public:
    QPushButton *Button1; // "Zapsat"
    QPushButton *Button2; // "Přečíst"
    QPushButton *Button3; // "Ok"
    QPushButton *Button4; // "Cancel"

    void FormShow() override;
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

    void PrectiData(TModuleConfig &config);
    void ZapisData(TModuleConfig &config);
    // Collects the controls into the record; on failure the status bar says why.
    virtual bool PrectiOkno(TModuleConfig &config) = 0;
    virtual void ZapisOkno(const TModuleConfig &config) = 0;

    const TModuleConfig &WorkingCopy() const { return Working; }
    bool TransferRunning() const { return Busy; }
    // Runs between the exchanges of a transfer. By default it lets the window repaint and
    // react, then sleeps 1 ms.
    void SetTransferPause(std::function<void()> pause);

protected:
    TConfigDialog(const QString &caption, std::vector<TConfigStep> steps, QWidget *parent);

    // The dialog's own controls go here, above the buttons.
    QVBoxLayout *ContentLayout() const { return Content; }
    // For controls that depend on the module model: runs in FormShow once the working copy
    // is filled, before ZapisOkno.
    virtual void AdaptToModule() {}

    void done(int result) override;

private:
    void RunTransfer(const std::function<void(const TTransferUi &)> &transfer);

    std::vector<TConfigStep> Steps;
    TModuleConfig Working;
    QVBoxLayout *Content;
    std::function<void()> Pause;
    bool Busy = false;
    std::optional<int> CloseAfterTransfer;
};
