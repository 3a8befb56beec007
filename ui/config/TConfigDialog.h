#pragma once

#include "core/TModuleConfig.h"
#include "module/ConfigTransfer.h"
#include "ui/common/TModuleWindow.h"

#include <functional>
#include <span>
#include <vector>

class QPushButton;
class QVBoxLayout;

// The frame shared by the configuration dialogs: a working copy of the module settings and the
// buttons "Zapsat", "Přečíst", "Ok" and "Cancel". A dialog supplies its controls, its list of
// steps, PrectiOkno and ZapisOkno.
//
// A read or a write runs as one job on the link's thread, its status lines shown in order. While
// it runs the four buttons are disabled and a handler called returns at once, so no second
// transfer starts; a close asked for ends the transfer after the exchange that runs and then
// closes.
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

    // Read into the working copy and shown, or the working copy written, as one job.
    void PrectiData();
    void ZapisData();
    // Collects the controls into the record; on failure the status bar says why.
    virtual bool PrectiOkno(TModuleConfig &config) = 0;
    virtual void ZapisOkno(const TModuleConfig &config) = 0;

    const TModuleConfig &WorkingCopy() const { return Working; }
    // Runs on the link's thread between the exchanges of a transfer; by default it sleeps 1 ms.
    // Taken by a transfer when it starts.
    void SetTransferPause(std::function<void()> pause);

protected:
    TConfigDialog(const QString &caption, std::vector<TConfigStep> steps, QWidget *parent);

    // The dialog's own controls go here, above the buttons.
    QVBoxLayout *ContentLayout() const { return Content; }
    // For controls that depend on the module model: runs in FormShow once the working copy
    // is filled, before ZapisOkno.
    virtual void AdaptToModule() {}

private:
    // Runs on the link's thread with copies of the window's link and working copy; the copy as it
    // ends becomes the working copy when showRecord.
    using TTransfer = std::function<void(const TData &link, std::span<const TConfigStep> steps,
                                         TModuleConfig &config, const TTransferUi &ui)>;
    void RunTransfer(TTransfer transfer, bool showRecord);
    void EnableButtons(bool enabled);

    std::vector<TConfigStep> Steps;
    TModuleConfig Working;
    QVBoxLayout *Content;
    std::function<void()> Pause;
};
