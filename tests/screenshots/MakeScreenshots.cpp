// Takes a picture of every window in use against kvsim, for the user guides: the main window
// drives the dialogs through its own menu handlers, as a user would, over the LAN converter's
// driver to a kvsim that serves UDP on loopback (scripts/make-screenshots.sh starts it). The
// language follows the locale. The certificate window needs a calibration whose input changes
// between the zero and the span, which the kvsim process cannot be told: a simulated bus of this
// program's own serves that one.
// Usage: kv_screenshots FOLDER UDP-PORT

#include "app/TForm1.h"
#include "core/TData.h"
#include "platform/DecimalSeparator.h"
#include "platform/QtTranslation.h"
#include "sim/SimulatedBus.h"
#include "sim/UdpServer.h"
#include "ui/calibration/TCertificateWindow.h"
#include "ui/calibration/TForm6.h"
#include "ui/config/TConfigDialog.h"
#include "ui/connection/TBusSearch.h"
#include "ui/connection/TDevicePicker.h"
#include "ui/connection/TFormPripojeni.h"
#include "ui/connection/TLinkDiagnostics.h"
#include "ui/live/TForm15.h"
#include "ui/live/TForm3.h"
#include "ui/live/TForm9.h"
#include "ui/live/TTrendWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

// Entered in the connection dialog and also given to this program's own simulated module, so the
// two agree.
constexpr std::uint8_t ModuleAddress = 1;
// Milliseconds a live window runs before its picture, so that readings have time to arrive.
constexpr int LiveMs = 1500;

// Set once in main, before the first call of Save.
QString Folder;

// grab renders the widget itself, so windows lying over it do not show in the picture. A file that
// cannot be written is reported and the run goes on with the next window.
void Save(QWidget *window, const char *name)
{
    const QString file = QDir(Folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    if (!window->grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
}

// Runs `use` on the modal dialog of class T that the next call opens, then closes it.
template <class T> void WhenOpened(std::function<void(T &)> use)
{
    // A modal dialog holds the menu handler that opens it until it closes, so the work has to be
    // set up before that handler is called. The timer then fires inside the dialog's own event
    // loop. `use` is copied into the timer's function because WhenOpened returns long before it
    // runs.
    QTimer::singleShot(100, [use] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            std::fprintf(stderr, "%s did not open\n", T::staticMetaObject.className());
            // Another modal window left open would keep its handler from returning, and the
            // program would hang there.
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        use(*dialog);
        // Ends the dialog's event loop, so the menu handler returns and main moves on to the next
        // window.
        dialog->close();
    });
}

// Fills in the dialog for the LAN converter on loopback and starts the link. The wait keeps
// processing events while the start runs, for at most 10 seconds; a start that does not end is
// reported, and the caller carries on.
void Connect(TFormPripojeni &dialog, std::uint16_t udpPort)
{
    dialog.ComboBox2->setCurrentIndex(ikLanConverter);
    // Runs before the fields are filled, so nothing it does to them can undo the texts set below.
    dialog.ComboBox2Change();
    dialog.Edit2->setText(QStringLiteral("127.0.0.1"));
    dialog.Edit3->setText(QString::number(udpPort));
    dialog.Edit4->setText(QStringLiteral("1000"));
    dialog.Edit1->setText(QString::number(ModuleAddress));
    dialog.ComboBox1->setCurrentIndex(4);
    dialog.Button1Click();
    if (!QTest::qWaitFor([&dialog] { return !dialog.StartRunning(); }, 10000))
        std::fprintf(stderr, "the start of the link did not end\n");
}

// Only arms the timer: the menu handler that opens the dialog must be called right after it. The
// name is kept as a pointer, which holds because the callers pass string literals.
void ConfigDialog(const char *name)
{
    WhenOpened<TConfigDialog>([name](TConfigDialog &dialog) {
        dialog.Button2Click();
        // The picture should show the values read from the module, so the job started by the
        // button has to end first.
        if (!QTest::qWaitFor([&dialog] { return !dialog.JobRunning(); }, 5000))
            std::fprintf(stderr, "%s: the read did not end\n", name);
        QTest::qWait(100);
        Save(&dialog, name);
    });
}

void LiveDialog(const char *name)
{
    // The cast is to the base class TModuleWindow, so one function serves different live dialogs
    // derived from it.
    WhenOpened<TModuleWindow>([name](TModuleWindow &dialog) {
        QTest::qWait(LiveMs);
        Save(&dialog, name);
    });
}

// A window's handler returns before the module has answered: the picture waits for its job.
void Finish(const TModuleWindow &window)
{
    if (!QTest::qWaitFor([&] { return !window.JobRunning(); }, 10000))
        std::fprintf(stderr, "%s: a job did not end\n", window.metaObject()->className());
}

// The applied value on the simulated input, as the technician switches the source.
void ApplySource(kvsim::SimulatedBus &bus, int input, double value)
{
    bus.WithModule(0, [input, value](kvsim::SimulatedModule &module) {
        // The channel is read, changed and written back whole, so its other settings stay as they
        // were.
        kvsim::AnalogChannel channel = module.Channel(input);
        channel.Source = value;
        module.SetChannel(input, channel);
    });
}

QString Decimal(const char *text)
{
    // The fields are filled as a user of the current locale would type: "9.5" becomes "9,5" where
    // the decimal separator is a comma.
    return QString::fromLatin1(text).replace(QLatin1Char('.'), QLatin1Char(DecimalSeparator()));
}

// A calibration of AIN0 in "0 - 10V" at 9.5 V, then its certificate window filled in and after
// the check measurement. The journal, the counter and the tag go to the temporary folder.
void Certificate(kvsim::SimulatedBus &bus, const std::filesystem::path &records)
{
    // This runs after Certificate has returned: `records` is therefore copied, while `bus` is held
    // by reference and must live until the dialog closes.
    WhenOpened<TForm6>([&bus, records](TForm6 &dialog) {
        dialog.SetRecordPlace({records, "", {}});
        dialog.ComboBox2->setCurrentIndex(0);
        dialog.ComboBox2Change();
        dialog.ComboBox1->setCurrentIndex(0);
        dialog.Button1Click();
        Finish(dialog);
        const auto points = [&] {
            // Covers 0, 25, 50, 75 and 100 percent of the range. Each job must end before the
            // source moves on, or a measurement could see the voltage of the next point.
            for (const double volts : {0.0, 2.5, 5.0, 7.5, 10.0}) {
                ApplySource(bus, 0, volts);
                dialog.PointButtonClick();
                Finish(dialog);
            }
        };
        // The first pass records the points before the adjustment, the second pass further down
        // records them after it.
        points();
        // The two presses of Button2 take the zero and then the span, so the source has to be 0 V
        // for the first and 9.5 V for the second.
        ApplySource(bus, 0, 0.0);
        dialog.Button2Click();
        Finish(dialog);
        ApplySource(bus, 0, 9.5);
        // The value typed has to match the source applied on the line before, because the module
        // is adjusted to it.
        dialog.Edit2->setText(Decimal("9.5"));
        dialog.Button2Click();
        Finish(dialog);
        points();
        // The pass over the points left the source at 10 V. The check measurement in the
        // certificate window is meant to see 9.5 V again.
        ApplySource(bus, 0, 9.5);
        // Has to be set before ReportButtonClick, which hands the certificate window to this
        // function.
        dialog.SetCertificateWindowRunner(
            [records](TCertificateWindow &window) {
                // The folder is the one that holds the main window's settings, so this replaces
                // the Ostracfg.ini there. The temporary stream closes at the end of its statement,
                // so the file is complete before the window is pointed to it.
                const std::filesystem::path settings = records / "Ostracfg.ini";
                // What a laboratory keeps for its station.
                std::ofstream(settings)
                    << "[Kalibrační protokol]\nLaboratoř=Kalibrační laboratoř Ostrava\n"
                       "Adresa laboratoře=Výstavní 12, 702 00 Ostrava\nMísto kalibrace=rozvodna R3\n"
                       "Schválil=Ing. Petr Malý\nFunkce schvalujícího=vedoucí laboratoře\n";
                window.SetSettingsFiles({settings, settings});
                // Comes before the fields are filled, so that loading the certificate cannot
                // replace the texts entered below.
                window.SetCertificate(window.Certificate(), records);
                window.show();
                window.TechnicianEdit->setText(QStringLiteral("Jana Dvořáková"));
                window.ReferenceNameEdit->setText(QStringLiteral("VC-820"));
                window.ReferenceSerialEdit->setText(QStringLiteral("24-10377"));
                window.ReferenceDueEdit->setText(QStringLiteral("2027-09-30"));
                window.ReferenceCertificateEdit->setText(QStringLiteral("K-2026/118"));
                window.ReferenceIssuerEdit->setText(QStringLiteral("ČMI Praha"));
                window.UncertaintyPercentEdit->setText(Decimal("0.01"));
                window.UncertaintyAbsoluteEdit->setText(Decimal("0.0002"));
                window.UncertaintyKEdit->setText(QStringLiteral("2"));
                window.CustomerEdit->setText(QStringLiteral("Teplárna a.s."));
                window.TagEdit->setText(QStringLiteral("RIO-17"));
                window.AmbientEdit->setText(Decimal("22.5"));
                window.HumidityEdit->setText(QStringLiteral("45"));
                // Starts the check measurement; the picture waits for the job, then another 100 ms
                // for the window to show its result.
                window.CheckButton->click();
                Finish(window);
                QTest::qWait(100);
                Save(&window, "kalibracni-protokol");
                window.close();
            });
        dialog.ReportButtonClick();
    });
}

} // namespace

// Every modal window follows the same pattern: arm WhenOpened, then call the menu handler, which
// returns once the dialog has closed. The exit code is 2 for bad arguments and 1 when the
// simulated bus cannot be served; problems with single pictures are only printed and still end in
// 0.
int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // Comes before the first window is built, so that its texts are made in the chosen language.
    UseLanguage(ChooseLanguage(""));
    bool portGiven = false;
    // toUShort clears portGiven for text that is no number and for values above 65535. With a
    // wrong count of arguments it is not called at all, and portGiven stays false.
    const std::uint16_t port = argc == 3 ? QString::fromLocal8Bit(argv[2]).toUShort(&portGiven) : 0;
    if (!portGiven) {
        std::fprintf(stderr, "usage: kv_screenshots FOLDER UDP-PORT\n");
        return 2;
    }
    Folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(Folder);

    // Declared before the main window, so the folder is deleted only after the window that uses
    // its settings file is gone.
    QTemporaryDir settings;
    const std::filesystem::path file = std::filesystem::path(settings.path().toStdString()) / "Ostracfg.ini";
    TForm1 main({file, file});
    main.show();

    WhenOpened<TFormPripojeni>([port](TFormPripojeni &dialog) {
        Connect(dialog, port);
        Save(&dialog, "pripojeni");
        dialog.DiagnosticsButtonClick();
        QTest::qWait(300);
        if (auto *diagnostics = dialog.findChild<TLinkDiagnostics *>())
            Save(diagnostics, "diagnostika-linky");
        else if (auto *owned = dialog.parentWidget()->findChild<TLinkDiagnostics *>()) {
            // Here the diagnostics window belongs to the dialog's parent and would outlive the
            // dialog, so it is closed by hand.
            Save(owned, "diagnostika-linky");
            owned->close();
        }
    });
    main.Pipojen1Click();
    QTest::qWait(100); // the status bar lays out the connection panels
    Save(&main, "hlavni-okno");

    ConfigDialog("adresa-rychlost");
    main.AdresaRychlost1Click();
    ConfigDialog("analogove-vstupy");
    main.NastavAIN1Click();
    ConfigDialog("digitalni-vstupy-vystupy");
    main.NastavDIO1Click();

    WhenOpened<TForm3>([](TForm3 &dialog) {
        QTest::qWait(LiveMs);
        Save(&dialog, "okamzite-analogove");
        dialog.TrendButtonClick();
        // 4.5 seconds, three times the usual wait, so that the curve has some length.
        QTest::qWait(3 * LiveMs);
        if (TTrendWindow *trend = dialog.TrendWindow())
            Save(trend, "trend");
    });
    main.OkamAIN2Click();
    LiveDialog("okamzite-digitalni");
    main.OkamDIN2Click();
    WhenOpened<TForm9>([](TForm9 &dialog) {
        for (int number : {1, 2, 5, 9, 17})
            dialog.CheckBox(number)->setChecked(true);
        dialog.Button1Click();
        if (!QTest::qWaitFor([&dialog] { return !dialog.JobRunning(); }, 5000))
            std::fprintf(stderr, "the outputs were not written\n");
        Save(&dialog, "digitalni-vystupy");
    });
    main.OkamDOUT1Click();
    LiveDialog("status-registr");
    main.Statusregistr1Click();

    WhenOpened<TForm6>([](TForm6 &dialog) {
        dialog.ComboBox2->setCurrentIndex(0);
        dialog.ComboBox2Change();
        dialog.Button1Click();
        Finish(dialog);
        QTest::qWait(LiveMs);
        Save(&dialog, "kalibrace");
    });
    main.Kalibracevstup1Click();

    // Any QDialog passes the cast, so the about box needs no class of its own here.
    WhenOpened<QDialog>([](QDialog &dialog) { Save(&dialog, "o-programu"); });
    main.Oprogramu1Click();

    // The search needs the link to itself: the connection dialog closes it first, as here.
    WhenOpened<TFormPripojeni>([port](TFormPripojeni &dialog) {
        dialog.ComboBox2->setCurrentIndex(ikLanConverter);
        dialog.ComboBox2Change();
        dialog.Edit2->setText(QStringLiteral("127.0.0.1"));
        dialog.Edit3->setText(QString::number(port));
        // A second timer is armed inside the first dialog, before its search button is pressed. By
        // the time it fires, the search is the active modal window.
        WhenOpened<TBusSearch>([](TBusSearch &search) {
            search.FirstAddress->setValue(0);
            // Four addresses, 0 to 3, keep the search short and still include the module at
            // address 1.
            search.LastAddress->setValue(3);
            search.SearchButton->click();
            QTest::qWait(3000);
            Save(&search, "vyhledat-moduly");
        });
        dialog.SearchButtonClick();
    });
    main.Pipojen1Click();

    // Declared before the server that uses it, so the server is destroyed first.
    kvsim::SimulatedBus bus;
    bus.Add(std::make_unique<kvsim::SimulatedModule>(kvsim::ModuleModel::KV430, ModuleAddress));
    std::string error;
    const std::unique_ptr<kvsim::UdpServer> served = kvsim::UdpServer::Open(bus, {}, error);
    if (!served) {
        std::fprintf(stderr, "cannot serve the simulated bus: %s\n", error.c_str());
        return 1;
    }
    // Moves the main window from the outside kvsim to this program's bus, at the port the server
    // reports.
    WhenOpened<TFormPripojeni>([&served](TFormPripojeni &dialog) { Connect(dialog, served->Port()); });
    main.Pipojen1Click();
    // Arms the timer only; the calibration window opens with the handler on the next line.
    Certificate(bus, std::filesystem::path(settings.path().toStdString()));
    main.Kalibracevstup1Click();

    QTemporaryDir devices;
    const std::filesystem::path tree(devices.path().toStdString());
    // The device folders are an empty temporary tree, so the picture does not depend on the ports
    // of the machine. The picker is shown without a modal loop and needs no timer.
    TDevicePicker picker("COM1", "/dev/ttyUSB0", tree / "kvdevices.conf", TDeviceTree{tree, tree});
    picker.show();
    QTest::qWait(100);
    Save(&picker, "vyber-zarizeni");

    main.close();
    return 0;
}
