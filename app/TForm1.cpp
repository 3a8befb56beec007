/*
 * Runs the main window. The constructor builds the menu and status bar, then allocates the one
 * data record and loads the settings into it. Menu handlers lend that record to a modal dialog
 * through OpenDialog, which notes the running dialog so that a close request can wait for it.
 * Closing saves the settings, closes the link and frees the record, in that order and only once.
 * The record can be missing, after a failed allocation or after closing, so code that uses it
 * checks for null first.
 */
#include "app/TForm1.h"

#include "app/ProgramInfo.h"
#include "app/TFormOProgramu.h"
#include "link/LinkBinding.h"
#include "link/LinkJournal.h"
#include "platform/DesktopOpen.h"
#include "platform/ExecutablePath.h"
#include "ui/calibration/TForm6.h"
#include "ui/common/StatusPanel.h"
#include "ui/config/TForm12.h"
#include "ui/config/TForm13.h"
#include "ui/config/TForm14.h"
#include "ui/connection/TFormPripojeni.h"
#include "ui/live/TForm11.h"
#include "ui/live/TForm15.h"
#include "ui/live/TForm3.h"
#include "ui/live/TForm9.h"

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <new>
#include <utility>

namespace {
// Indexed in step with StatusPanels: module, address, speed, and a last panel that starts empty
// and takes the allocation failure message.
constexpr std::array<int, 4> PanelWidths{140, 80, 120, 50};
constexpr int LinkHintCheckMs = 500;
} // namespace

TForm1::DataAllocator TForm1::DefaultAllocator()
{
    // The nothrow form gives null when memory runs out, which FormCreate turns into a message in
    // the status bar instead of an exception leaving the constructor.
    return [] { return std::unique_ptr<TData>(new (std::nothrow) TData{}); };
}

// The order of the steps matters: FormCreate writes to StatusPanels[3] when the allocation fails,
// so BuildStatusBar has to run before it.
TForm1::TForm1(SettingsFiles settingsFiles, DataAllocator allocate, QWidget *parent)
    : QMainWindow(parent), Settings(std::move(settingsFiles))
{
    setObjectName("Form1");
    setWindowTitle(tr(MainWindowCaption).arg(QString::fromLatin1(ProgramVersion)));
    resize(600, 400);
    // Puts the window's middle on the middle of the usable screen area. For 600 by 400
    // rect().center() is (299, 199), so a 1920 by 1080 area at the origin, centred on (959, 539),
    // gives a top left corner of (660, 340).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    BuildMenu();
    BuildStatusBar();
    FormCreate(allocate);
}

// Covers a window destroyed without a close event; after a normal close the Closed flag makes this
// call do nothing.
TForm1::~TForm1()
{
    FormClose();
}

void TForm1::BuildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName("MainMenu1");
    // A null menu puts the action straight on the menu bar. The action is handed back through the
    // reference into its member, so the members hold valid pointers only after this has run. Since
    // tr() gets a variable here, the captions must be marked with QT_TRANSLATE_NOOP at the calls
    // for lupdate to find them.
    auto addAction = [this](QMenu *menu, QAction *&action, const char *name, const char *caption) {
        action = menu ? menu->addAction(tr(caption)) : menuBar()->addAction(tr(caption));
        action->setObjectName(name);
    };
    auto addMenu = [bar](QMenu *&menu, const char *name, const char *caption) {
        menu = bar->addMenu(tr(caption));
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(name);
    };

    addAction(nullptr, Pipojen1, "Pipojen1", QT_TRANSLATE_NOOP("TForm1", "&Připojení"));
    addMenu(Nastaven1, "Nastaven1", QT_TRANSLATE_NOOP("TForm1", "&Nastavení"));
    addAction(Nastaven1, AdresaRychlost1, "AdresaRychlost1", QT_TRANSLATE_NOOP("TForm1", "Adresa, rychlost"));
    addAction(Nastaven1, NastavAIN1, "NastavAIN1", QT_TRANSLATE_NOOP("TForm1", "Analogové vstupy"));
    addAction(Nastaven1, NastavDIO1, "NastavDIO1", QT_TRANSLATE_NOOP("TForm1", "Digitální vstupy/výstupy"));
    addAction(Nastaven1, Kalibracevstup1, "Kalibracevstup1", QT_TRANSLATE_NOOP("TForm1", "Kalibrace vstupů"));
    addMenu(Okamithodnoty1, "Okamithodnoty1", QT_TRANSLATE_NOOP("TForm1", "&Okamžité hodnoty"));
    addAction(Okamithodnoty1, OkamAIN2, "OkamAIN2", QT_TRANSLATE_NOOP("TForm1", "Analogové vstupy"));
    addAction(Okamithodnoty1, OkamDIN2, "OkamDIN2", QT_TRANSLATE_NOOP("TForm1", "Digitální vstupy"));
    addAction(Okamithodnoty1, OkamDOUT1, "OkamDOUT1", QT_TRANSLATE_NOOP("TForm1", "Digitální výstupy"));
    addAction(Okamithodnoty1, Statusregistr1, "Statusregistr1",
              QT_TRANSLATE_NOOP("TForm1", "Status registr"));
    addAction(nullptr, Konec2, "Konec2", QT_TRANSLATE_NOOP("TForm1", "&Konec"));
    // The help menu stands last, at the right end; it is built but kept hidden.
    addMenu(Npovda1, "Npovda1", QT_TRANSLATE_NOOP("TForm1", "Nápověda"));
    addAction(Npovda1, Oprogramu1, "Oprogramu1", QT_TRANSLATE_NOOP("TForm1", "O programu"));
    addAction(Npovda1, Npovda2, "Npovda2", QT_TRANSLATE_NOOP("TForm1", "Nápověda"));

    // These stay connected below, so making one visible is enough to offer it again. A menu is
    // hidden through its menuAction, the entry on the bar, which also puts the items inside it out
    // of reach.
    for (QAction *hidden : {NastavDIO1, OkamDIN2, OkamDOUT1, Npovda1->menuAction()})
        hidden->setVisible(false);
    connect(Pipojen1, &QAction::triggered, this, &TForm1::Pipojen1Click);
    connect(AdresaRychlost1, &QAction::triggered, this, &TForm1::AdresaRychlost1Click);
    connect(Kalibracevstup1, &QAction::triggered, this, &TForm1::Kalibracevstup1Click);
    connect(OkamAIN2, &QAction::triggered, this, &TForm1::OkamAIN2Click);
    connect(NastavAIN1, &QAction::triggered, this, &TForm1::NastavAIN1Click);
    connect(NastavDIO1, &QAction::triggered, this, &TForm1::NastavDIO1Click);
    connect(OkamDIN2, &QAction::triggered, this, &TForm1::OkamDIN2Click);
    connect(OkamDOUT1, &QAction::triggered, this, &TForm1::OkamDOUT1Click);
    connect(Statusregistr1, &QAction::triggered, this, &TForm1::Statusregistr1Click);
    connect(Konec2, &QAction::triggered, this, &TForm1::Konec2Click);
    connect(Oprogramu1, &QAction::triggered, this, &TForm1::Oprogramu1Click);
    connect(Npovda2, &QAction::triggered, this, &TForm1::Npovda2Click);
}

void TForm1::BuildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName("StatusBar1");
    bar->setSizeGripEnabled(false);
    const std::array<const char *, 4> initialTexts{QT_TRANSLATE_NOOP("TForm1", " Modul"),
                                                   QT_TRANSLATE_NOOP("TForm1", " Adresa"),
                                                   QT_TRANSLATE_NOOP("TForm1", " Rychlost"), ""};
    for (std::size_t i = 0; i < StatusPanels.size(); ++i) {
        // The widths are a minimum: a longer module name must not be cut off.
        StatusPanels[i] =
            AddStatusPanel(bar, QStringLiteral("StatusPanel%1").arg(i), tr(initialTexts[i]), PanelWidths[i]);
    }
    LinkHint = AddStatusPanel(bar, QStringLiteral("LinkHint"), QString());
    LinkHint->hide();
    // The timer runs from the event loop, so it also fires while a dialog's exec is running and
    // after FormClose has freed the record; RefreshLinkHint must cope with both.
    LinkHintTimer = new QTimer(this);
    connect(LinkHintTimer, &QTimer::timeout, this, &TForm1::RefreshLinkHint);
    LinkHintTimer->start(LinkHintCheckMs);
}

// Shows the hint only while a connection exists and the journal reports piled-up timeouts. The
// texts are set only in that case; otherwise the label is hidden, so an old text left in it does
// no harm.
void TForm1::RefreshLinkHint()
{
    const bool pileUp = Data_ && Data_->Connected && JournalCounters().TimeoutsPileUp();
    // Short enough for the window's width; the tooltip says where to look.
    if (pileUp) {
        LinkHint->setText(tr(" Modul často neodpovídá"));
        LinkHint->setToolTip(tr("Modul opakovaně neodpovídá – viz Připojení, Diagnostika linky…"));
    }
    LinkHint->setVisible(pileUp);
}

// Without a record the window still opens, but OpenDialog returns at once for each function that
// needs data. The defaults go in before LoadSettings, so that loading starts from a filled record.
void TForm1::FormCreate(const DataAllocator &allocate)
{
    Data_ = allocate();
    if (!Data_) {
        StatusPanels[3]->setText(tr(" Nelze vytvořit datové struktury programu"));
        return;
    }
    SetDataDefaults(Data_.get());
    LoadSettings(Data_.get(), Settings.Load);
}

// Reached from both closeEvent and the destructor; Closed is set first so that the work is done
// once. The record goes last, because the settings to save and the link handle are read from it. A
// handle of 0 counts as no open link.
void TForm1::FormClose()
{
    if (Closed)
        return;
    Closed = true;
    if (Data_) {
        SaveSettings(Data_.get(), Settings);
        if (Data_->Connected && Data_->LinkHandle != 0) {
            std::int32_t handle = Data_->LinkHandle;
            LinkClose(Data_->InterfaceKind, handle);
        }
    }
    Data_.reset();
}

// While a dialog runs, a job of its own may still use the record and the link: the dialog is
// asked to close (it closes once its job has ended) and the window closes after it.
void TForm1::closeEvent(QCloseEvent *event)
{
    // The dialog's exec is still on the stack inside OpenDialog, so freeing the record now would
    // pull it from under the dialog. The event is ignored instead, and OpenDialog calls close()
    // again after exec returns; by then Opened is null and the branch below runs.
    if (Opened != nullptr) {
        CloseWhenDialogEnds = true;
        Opened->close();
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

// Dialog must be a QDialog that takes a parent and has a Data member; it borrows the record and
// does not own it. Opened has to be null again before close(), or closeEvent would put the closing
// off once more. The flag is cleared as it is read, so one request leads to one close. That close
// frees the record, so callers must test Data_ again afterwards.
template <typename Dialog> void TForm1::OpenDialog()
{
    if (!Data_)
        return;
    Dialog dialog(this);
    dialog.Data = Data_.get();
    Opened = &dialog;
    dialog.exec();
    Opened = nullptr;
    if (std::exchange(CloseWhenDialogEnds, false))
        close();
}

void TForm1::Pipojen1Click()
{
    if (!Data_)
        return;
    OpenDialog<TFormPripojeni>();
    // A quit of the whole application may have closed the main window meanwhile.
    if (Data_)
        RefreshConnectionPanels();
}

// The caller makes sure that Data_ is set. It runs however the connection dialog ended, as the
// result of exec is not looked at. With address 1 and speed 9600 the panels read " Adresa  1" and
// " Rychlost  9600Bd".
void TForm1::RefreshConnectionPanels()
{
    StatusPanels[0]->setText(tr(" Modul  ") + QString::fromStdString(Data_->ModuleName));
    StatusPanels[1]->setText(tr(" Adresa  ") + QString::number(Data_->ModuleAddress));
    StatusPanels[2]->setText(tr(" Rychlost  ") + QString::number(Data_->BaudRate) + "Bd");
}

void TForm1::AdresaRychlost1Click()
{
    OpenDialog<TForm12>();
}

void TForm1::Kalibracevstup1Click()
{
    OpenDialog<TForm6>();
}

void TForm1::OkamAIN2Click()
{
    OpenDialog<TForm3>();
}

void TForm1::NastavAIN1Click()
{
    OpenDialog<TForm13>();
}

void TForm1::NastavDIO1Click()
{
    OpenDialog<TForm14>();
}

void TForm1::OkamDIN2Click()
{
    OpenDialog<TForm11>();
}

void TForm1::OkamDOUT1Click()
{
    OpenDialog<TForm9>();
}

void TForm1::Statusregistr1Click()
{
    OpenDialog<TForm15>();
}

// Goes through closeEvent, so that leaving by the menu saves the settings and closes the link too.
void TForm1::Konec2Click()
{
    close();
}

// Needs no record, so it opens even when the allocation failed. It does not set Opened, so a close
// request is not held back for it.
void TForm1::Oprogramu1Click()
{
    TFormOProgramu about(this);
    about.exec();
}

void TForm1::Npovda2Click()
{
    // The desktop's handler shows the help; a missing file or handler is not reported.
    OpenWithDesktop(ExecutableFolder() / HelpFileName);
}
