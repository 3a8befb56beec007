/*
 * Drives the main window through its menu actions, click handlers and close, with the fake driver
 * in place of a real one and the settings in a temporary folder. Modal dialogs block the call that
 * opens them, so a test first queues a timer that inspects and closes the dialog from within its
 * event loop, then triggers the item. Tests that need a link open it themselves and write its
 * handle into the form's record, which the form then treats as its own. What reached the driver is
 * read from the calls the fake recorded.
 */
#include "app/TForm1.h"
#include "app/TFormOProgramu.h"
#include "core/Settings.h"
#include "link/LinkBinding.h"
#include "module/ModuleExchange.h"
#include "tests/fakes/FakeDriverFolder.h"
#include "tests/fakes/FakeDriverState.h"
#include "ui/calibration/TForm6.h"
#include "ui/connection/TFormPripojeni.h"
#include "ui/live/TForm3.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

std::string ReadFile(const std::filesystem::path &file)
{
    // A file that cannot be opened reads as an empty string, so a missing settings file shows up
    // as a failed search and not as an exception.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Closes the modal dialog that the next exec() opens, as a user pressing Cancel would.
void RejectNextModalDialog()
{
    // The timer must be queued before the dialog is opened: it fires in the dialog's own event
    // loop, where activeModalWidget() finds the dialog. Queued after the opening call it would
    // come too late, as that call returns only when the dialog has closed.
    QTimer::singleShot(0, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
}

// Closes the modal dialog that the next exec() opens and keeps its class name.
void CloseNextModalDialog(QString &className)
{
    // className is captured by reference, so the caller's string must live until the timer has
    // fired; the blocking call that opens the dialog sees to that.
    QTimer::singleShot(0, [&className] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            className = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
}

} // namespace

class TForm1Test : public QObject {
    Q_OBJECT

private:
    // One test object runs all the slots, so this folder and what is written into it outlive a
    // single test.
    QTemporaryDir folder;
    std::filesystem::path SettingsFile() const
    {
        return std::filesystem::path(folder.path().toStdString()) / "Ostracfg.ini";
    }
    // Both entries name the same file, so whichever of them the form reads or writes, it stays in
    // the temporary folder.
    SettingsFiles Files() const { return {SettingsFile(), SettingsFile()}; }

private slots:
    // QtTest calls this before each test slot. It takes away the settings that a closed form of an
    // earlier test has saved and the calls and replies left in the fake driver, so that the counts
    // of Init and Done start from zero.
    void init()
    {
        std::filesystem::remove(SettingsFile());
        FakeDriver::Reset();
        SetDriverFolder(FakeDriver::CompleteFolder());
    }

    void startsWithoutSettingsFile()
    {
        TForm1 form(Files());
        QCOMPARE(form.windowTitle(), QString::fromUtf8(" KV-230/232/430/432  (v.1.22)  -  nastavení modulu"));
        QCOMPARE(form.size(), QSize(600, 400));
        QVERIFY(form.Data() != nullptr);
        QCOMPARE(form.Data()->InterfaceKind, std::uint8_t{0});
        QCOMPARE(form.Data()->ModuleAddress, std::uint8_t{1});
        QCOMPARE(form.Data()->BaudRate, 9600u);
        // Before the connection dialog has been opened the panels hold bare captions, although the
        // record already has address 1 and 9600 Bd.
        const QStringList expected{" Modul", " Adresa", " Rychlost", ""};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(form.StatusPanel(i)->text(), expected[i]);
    }

    void hiddenItemsCannotBeReached()
    {
        TForm1 form(Files());
        for (QAction *hidden : {form.NastavDIO1, form.OkamDIN2, form.OkamDOUT1, form.Npovda1->menuAction()})
            QVERIFY(!hidden->isVisible());
        for (QAction *visible : {form.Pipojen1, form.AdresaRychlost1, form.Konec2,
                                 form.Nastaven1->menuAction(), form.Okamithodnoty1->menuAction()})
            QVERIFY(visible->isVisible());
        // The hidden help menu still has its place at the end of the menu bar.
        QCOMPARE(form.menuBar()->actions().last(), form.Npovda1->menuAction());
    }

    void configurationItemsOpenTheirDialogs()
    {
        TForm1 form(Files());
        QVERIFY(form.NastavAIN1->isEnabled());
        QString opened;
        CloseNextModalDialog(opened);
        form.NastavAIN1->trigger();
        QCOMPARE(opened, QString("TForm13"));
        // Hidden, but wired as the other items are.
        CloseNextModalDialog(opened);
        form.NastavDIO1->trigger();
        QCOMPARE(opened, QString("TForm14"));
    }

    void liveWordItemsOpenTheirDialogs()
    {
        TForm1 form(Files());
        QVERIFY(form.Statusregistr1->isVisible());
        const std::pair<QAction *, const char *> items[] = {
            {form.OkamDIN2, "Okamžité hodnoty digitálních vstupů"},
            {form.OkamDOUT1, "Zápis na digitální výstupy"},
            {form.Statusregistr1, "Status registr"}};
        for (const auto &[item, caption] : items) {
            QString shown;
            // One timer is queued for each item, since each trigger() blocks until its dialog is
            // closed. If no modal dialog came up, shown stays empty and the comparison below names
            // the missing caption.
            QTimer::singleShot(0, [&shown] {
                if (QWidget *modal = QApplication::activeModalWidget()) {
                    shown = modal->windowTitle();
                    modal->close();
                }
            });
            item->trigger();
            QCOMPARE(shown, QString::fromUtf8(caption));
        }
    }

    void connectionDialogRefreshesPanelsEvenWithoutConnecting()
    {
        TForm1 form(Files());
        RejectNextModalDialog();
        form.Pipojen1Click();
        // The name of the module is still empty, so only the two separating spaces follow the
        // caption; the address and the speed come from the record's defaults. That tells a
        // refreshed panel from the untouched " Modul".
        QCOMPARE(form.StatusPanel(0)->text(), QString(" Modul  "));
        QCOMPARE(form.StatusPanel(1)->text(), QString(" Adresa  1"));
        QCOMPARE(form.StatusPanel(2)->text(), QString(" Rychlost  9600Bd"));
    }

    void calibrationItemOpensTheCalibrationDialog()
    {
        TForm1 form(Files());
        QVERIFY(form.Kalibracevstup1->isVisible());
        QVERIFY(form.Kalibracevstup1->isEnabled());
        QString caption;
        const TData *handed = nullptr;
        QTimer::singleShot(0, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *dialog = qobject_cast<TForm6 *>(modal)) {
                caption = dialog->windowTitle();
                handed = dialog->Data;
            }
            // A dialog of another class is closed too: trigger() then returns and the comparisons
            // fail, instead of the test hanging in the dialog.
            if (modal != nullptr)
                modal->close();
        });
        form.Kalibracevstup1->trigger();
        QCOMPARE(caption, QString::fromUtf8("Kalibrace vstupů"));
        // The pointers are compared, not the contents: the dialog has to work on the form's own
        // record, not on a copy.
        QCOMPARE(handed, form.Data());
    }

    void analogMonitorOpensFromItsMenuItemWithTheRecord()
    {
        TForm1 form(Files());
        QVERIFY(form.OkamAIN2->isEnabled());
        QString caption;
        const TData *record = nullptr;
        QTimer::singleShot(0, [&] {
            if (auto *monitor = qobject_cast<TForm3 *>(QApplication::activeModalWidget())) {
                caption = monitor->windowTitle();
                record = monitor->Data;
                monitor->close();
            }
        });
        form.OkamAIN2->trigger();
        QCOMPARE(caption, QString::fromUtf8("Okamžité hodnoty analogových vstupů"));
        QCOMPARE(record, form.Data());
    }

    void closeWithoutLinkSavesAndCallsNoDriver()
    {
        {
            // The form is destroyed at the end of the inner block, before the checks, so a driver
            // call made by its destructor would be counted as well.
            TForm1 form(Files());
            form.close();
        }
        QVERIFY(FakeDriver::Calls().empty());
        QVERIFY(ReadFile(SettingsFile()).find("Rozhraní=COMx") != std::string::npos);
    }

    void closeWithLinkClosesItOnce()
    {
        {
            TForm1 form(Files());
            std::int32_t handle = 0;
            // The test opens the link and then hands it over by setting Connected and LinkHandle;
            // from there on closing it is up to the form.
            QCOMPARE(LinkOpen(ikComPort, handle, TDriverInitBlock{}), 0);
            form.Data()->Connected = true;
            form.Data()->LinkHandle = handle;
            form.close();
            // The second close, and the destructor after it, must find the link already closed:
            // Done is expected once for the one open.
            form.close();
        }
        QCOMPARE(FakeDriver::CallsOf("Done").size(), std::size_t{1});
    }

    void statusBarWarnsWhileTimeoutsPileUp()
    {
        TForm1 form(Files());
        std::int32_t handle = 0;
        QCOMPARE(LinkOpen(ikComPort, handle, TDriverInitBlock{}), 0);
        form.Data()->Connected = true;
        form.Data()->LinkHandle = handle;
        form.show();
        form.RefreshLinkHint();
        // isHidden() tells whether the panel itself is hidden, regardless of whether its parents
        // are on the screen.
        QVERIFY(form.LinkHintPanel()->isHidden());

        FakeDriver::Reply silent;
        silent.Result = silent.Error = 4;
        // Each request gets one queued failing reply. The requests go to the link directly and not
        // through the form, so RefreshLinkHint() has to be called before the panel is looked at
        // again.
        for (int i = 0; i < 3; ++i) {
            FakeDriver::QueueReply(silent);
            RequestModule(TargetOf(*form.Data()), 200, 0);
        }
        form.RefreshLinkHint();
        QVERIFY(!form.LinkHintPanel()->isHidden());
        QVERIFY(form.LinkHintPanel()->toolTip().contains(QString::fromUtf8("Diagnostika linky")));
        // The four panels stay as they are.
        QCOMPARE(form.StatusPanel(3)->text(), QString());

        // The warning belongs to the connection.
        form.Data()->Connected = false;
        form.RefreshLinkHint();
        QVERIFY(form.LinkHintPanel()->isHidden());
        form.close();
        // With Connected false the form no longer closes the link, so the test closes the handle
        // it opened.
        LinkClose(ikComPort, handle);
    }

    // The start of the link runs on a thread of its own and stores into the record when it ends:
    // a close of the main window meanwhile (as at a quit) waits for it.
    void closeDuringTheConnectionStartWaitsForItAndClosesTheStartedLink()
    {
        // Both flags are atomic because the responder runs on the thread of the connection start,
        // while the test sets and reads them on the GUI thread.
        std::atomic<bool> inExchange = false;
        std::atomic<bool> answer = false;
        // Holds the first exchange open until the test sets answer, so that the close surely falls
        // in the middle of the start.
        FakeDriver::SetResponder([&](const std::array<std::uint8_t, 8> &) {
            inExchange = true;
            while (!answer)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return FakeDriver::Reply{};
        });
        TForm1 form(Files());
        form.show();
        bool started = false;
        bool dialogVisibleAfterClose = false;
        bool formVisibleAfterClose = false;
        // This timer opens the modal dialog and does not return until that is closed; the next one
        // therefore fires inside the dialog's event loop, and the two must be queued in this
        // order.
        QTimer::singleShot(0, &form, &TForm1::Pipojen1Click);
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TFormPripojeni *>(QApplication::activeModalWidget());
            if (dialog != nullptr) {
                dialog->Button1Click();
                // Events go on being handled while waiting, and the close comes only after the
                // start has reached the driver, or after five seconds, when started stays false
                // and the test fails.
                started = QTest::qWaitFor([&] { return inExchange.load(); }, 5000);
                form.close();
                // Gives a close that did not wait 50 ms of event handling in which to show itself,
                // before the visibility of both windows is noted.
                QTest::qWait(50);
                dialogVisibleAfterClose = dialog->isVisible();
                formVisibleAfterClose = form.isVisible();
            }
            // Set outside the condition, so the responder is let go even if the dialog did not
            // appear.
            answer = true;
        });
        // The form was shown above, so isVisible() turns false only through the finished close.
        // Without that show() the wait would end at once, before the timers had run.
        QVERIFY(QTest::qWaitFor([&] { return !form.isVisible(); }, 10000));

        QVERIFY(started);
        QVERIFY(dialogVisibleAfterClose);
        QVERIFY(formVisibleAfterClose);
        QVERIFY(form.Data() == nullptr);
        QCOMPARE(FakeDriver::CallsOf("Init").size(), std::size_t{1});
        QCOMPARE(FakeDriver::CallsOf("Done").size(), std::size_t{1}); // the started link, at the close
    }

    void allocationFailureLeavesNoRecord()
    {
        // The factory returns null in place of a record, as if the allocation had failed.
        TForm1 form(Files(), [] { return std::unique_ptr<TData>(); });
        QVERIFY(form.Data() == nullptr);
        QCOMPARE(form.StatusPanel(3)->text(), QString::fromUtf8(" Nelze vytvořit datové struktury programu"));
        // No timer is queued to close a dialog here: without a record these handlers must return
        // at once, and a modal dialog would stop the test.
        form.Pipojen1Click();
        form.AdresaRychlost1Click();
        form.OkamAIN2Click();
        // Still the caption without the two spaces, so the click did not refresh the panels
        // either.
        QCOMPARE(form.StatusPanel(0)->text(), QString(" Modul"));
        form.close();
        QVERIFY(!std::filesystem::exists(SettingsFile()));
    }

    void aboutBoxShowsVersion()
    {
        TFormOProgramu about;
        QCOMPARE(about.windowTitle(), QString(" O programu"));
        QCOMPARE(about.Label1->text(), QString("KVCONF"));
        QCOMPARE(about.Label2->text(), QString("Verze  1.22"));
        // The size has to be set in pixels; for a font sized in points pixelSize() gives -1.
        QCOMPARE(about.Label1->font().pixelSize(), 19);
    }
};

// Supplies a main() that creates the application and runs the private slots in the order of their
// declaration. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(TForm1Test)
#include "TForm1Test.moc"
