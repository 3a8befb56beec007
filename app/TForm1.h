#pragma once

#include "core/Settings.h"
#include "core/TData.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QTimer;

// The main window: owns the program data record, offers every function through its menu
// and shows the current connection in its status bar.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    using DataAllocator = std::function<std::unique_ptr<TData>()>;

    // An allocator that returns an empty pointer leaves the window open but without a record.
    explicit TForm1(SettingsFiles settingsFiles, DataAllocator allocate = DefaultAllocator(),
                    QWidget *parent = nullptr);
    ~TForm1() override;

    // Null if the allocation failed or the window has closed. The window keeps ownership, so the
    // pointer must not be used after closing.
    TData *Data() const { return Data_.get(); }
    // The index must be 0 to 3; it is not checked.
    QLabel *StatusPanel(int index) const { return StatusPanels[static_cast<std::size_t>(index)]; }
    // Beside the four panels: a word when the module keeps failing to answer.
    QLabel *LinkHintPanel() const { return LinkHint; }
    void RefreshLinkHint();

    static DataAllocator DefaultAllocator();

    // The menus and actions belong to Qt's object tree; BuildMenu fills these pointers once.
    QMenu *Nastaven1 = nullptr;
    QMenu *Okamithodnoty1 = nullptr;
    QMenu *Npovda1 = nullptr;
    QAction *Pipojen1 = nullptr;
    QAction *AdresaRychlost1 = nullptr;
    QAction *NastavAIN1 = nullptr;
    QAction *NastavDIO1 = nullptr;
    QAction *Kalibracevstup1 = nullptr;
    QAction *OkamAIN2 = nullptr;
    QAction *OkamDIN2 = nullptr;
    QAction *OkamDOUT1 = nullptr;
    QAction *Statusregistr1 = nullptr;
    QAction *Konec2 = nullptr;
    QAction *Oprogramu1 = nullptr;
    QAction *Npovda2 = nullptr;

public slots:
    void Pipojen1Click();
    void AdresaRychlost1Click();
    void Kalibracevstup1Click();
    void OkamAIN2Click();
    void NastavAIN1Click();
    void NastavDIO1Click();
    void OkamDIN2Click();
    void OkamDOUT1Click();
    void Statusregistr1Click();
    void Konec2Click();
    void Oprogramu1Click();
    void Npovda2Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildMenu();
    void BuildStatusBar();
    void FormCreate(const DataAllocator &allocate);
    void FormClose();
    void RefreshConnectionPanels();
    // Defined in the .cpp file, so it can be used only there.
    template <typename Dialog> void OpenDialog();

    SettingsFiles Settings;
    std::unique_ptr<TData> Data_;
    // The dialog whose exec runs: its jobs may still use the record and the link.
    QDialog *Opened = nullptr;
    bool CloseWhenDialogEnds = false;
    std::array<QLabel *, 4> StatusPanels{};
    QLabel *LinkHint = nullptr;
    QTimer *LinkHintTimer = nullptr;
    // Set by the first FormClose, which makes later calls return at once.
    bool Closed = false;
};
