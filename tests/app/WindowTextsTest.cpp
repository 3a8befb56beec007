/*
 * Collects the texts of the tool's windows and checks them in both languages: the Czech ones
 * against a stored file, the English ones for left-over Czech letters and for the same number of
 * lines. The windows are built anew for each language, after UseLanguage(), because the texts are
 * read from finished windows. Further tests ask for single texts of Qt's own dialogs, of the plain
 * layers and of the drivers. The stored file can be written afresh by running the Czech test with
 * an environment variable set.
 */
#include "app/TForm1.h"
#include "app/TFormOProgramu.h"
#include "core/Settings.h"
#include "core/TData.h"
#include "link/LinkBinding.h"
#include "link/LinkErrorString.h"
#include "platform/QtTranslation.h"
#include "platform/Translate.h"
#include "records/TrendBuffer.h"
#include "tests/fakes/FakeDriverFolder.h"
#include "tests/fakes/FakeDriverState.h"
#include "ui/calibration/TCertificateWindow.h"
#include "ui/calibration/TForm6.h"
#include "ui/config/TForm12.h"
#include "ui/config/TForm13.h"
#include "ui/config/TForm14.h"
#include "ui/connection/TBusSearch.h"
#include "ui/connection/TDevicePicker.h"
#include "ui/connection/TFormPripojeni.h"
#include "ui/connection/TLinkDiagnostics.h"
#include "ui/live/TForm11.h"
#include "ui/live/TForm15.h"
#include "ui/live/TForm3.h"
#include "ui/live/TForm9.h"
#include "ui/live/TTrendWindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

namespace {

// Every text a window shows or hands to assistive technology, one line each, named by the
// widget that carries it.
class TTextDump {
public:
    // findChildren() goes down through all levels, so nested widgets are covered. Actions are not
    // widgets and need a search of their own. Lines carry the class of the window, not of the
    // child, so a difference points to the window to look in.
    void Window(QWidget &window)
    {
        const QString name = QString::fromLatin1(window.metaObject()->className());
        Add(name, "title", window.windowTitle());
        Widget(name, window);
        for (QWidget *child : window.findChildren<QWidget *>())
            Widget(name, *child);
        for (QAction *action : window.findChildren<QAction *>())
            Add(name, "action", action->text());
    }

    const QStringList &Lines() const { return Lines_; }

private:
    QStringList Lines_;

    // An empty text gives no line, and a line break within a text is written as the two characters
    // \n. One line is thus one text, which the comparison of line counts between the languages
    // relies on.
    void Add(const QString &window, const char *what, const QString &text)
    {
        if (!text.isEmpty())
            Lines_ << window + '\t' + QString::fromLatin1(what) + '\t' +
                          QString(text).replace('\n', QStringLiteral("\\n"));
    }

    // The tests are independent of each other and not a chain, because the tooltip and the
    // accessible texts are taken from every widget, whatever its class.
    void Widget(const QString &window, QWidget &widget)
    {
        if (auto *label = qobject_cast<QLabel *>(&widget))
            Add(window, "label", label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(&widget))
            Add(window, "button", button->text());
        if (auto *group = qobject_cast<QGroupBox *>(&widget))
            Add(window, "group", group->title());
        if (auto *edit = qobject_cast<QLineEdit *>(&widget))
            Add(window, "placeholder", edit->placeholderText());
        if (auto *combo = qobject_cast<QComboBox *>(&widget))
            for (int i = 0; i < combo->count(); ++i)
                Add(window, "item", combo->itemText(i));
        if (auto *tabs = qobject_cast<QTabWidget *>(&widget))
            for (int i = 0; i < tabs->count(); ++i)
                Add(window, "tab", tabs->tabText(i));
        if (auto *tree = qobject_cast<QTreeWidget *>(&widget))
            for (int i = 0; i < tree->columnCount(); ++i)
                Add(window, "column", tree->headerItem()->text(i));
        if (auto *menu = qobject_cast<QMenu *>(&widget))
            Add(window, "menu", menu->title());
        Add(window, "tooltip", widget.toolTip());
        Add(window, "accessible", widget.accessibleName());
        Add(window, "description", widget.accessibleDescription());
    }
};

// The caller must have chosen the language before. The order of the windows here is the order of
// the lines in the stored Czech file, so moving or adding a window means writing that file again.
QStringList EveryWindowsTexts()
{
    QTemporaryDir folder;
    const std::filesystem::path settings =
        std::filesystem::path(folder.path().toStdString()) / "Ostracfg.ini";
    FakeDriver::Reset();
    SetDriverFolder(FakeDriver::CompleteFolder());
    TTextDump dump;
    TForm1 main({settings, settings});
    dump.Window(main);
    TData record{};
    const TTrendBuffer buffer;
    const std::filesystem::path tree(folder.path().toStdString());
    // Factories and not finished windows: each window is made just before it is dumped and
    // destroyed right after. The record, the buffer and the path are captured by reference and are
    // declared above, so they outlive the windows.
    const std::function<std::unique_ptr<QWidget>()> windows[] = {
        [] { return std::make_unique<TFormPripojeni>(); },
        [] { return std::make_unique<TForm12>(); },
        [] { return std::make_unique<TForm13>(); },
        [] { return std::make_unique<TForm14>(); },
        [] { return std::make_unique<TForm3>(); },
        [] { return std::make_unique<TForm11>(); },
        [] { return std::make_unique<TForm9>(); },
        [] { return std::make_unique<TForm15>(); },
        [] { return std::make_unique<TForm6>(); },
        [&tree] {
            auto window = std::make_unique<TCertificateWindow>();
            // The window is given an empty certificate, so the dump takes its texts as they are
            // with a certificate set.
            window->SetCertificate(TCalibrationCertificate{}, tree);
            return window;
        },
        [] { return std::make_unique<TFormOProgramu>(); },
        [&record] { return std::make_unique<TBusSearch>(&record, TSearchInterface{}); },
        [&tree] {
            return std::make_unique<TDevicePicker>("COM1", "", tree / "map", TDeviceTree{tree, tree});
        },
        [] { return std::make_unique<TLinkDiagnostics>(); },
        [&buffer] { return std::make_unique<TTrendWindow>(buffer, nullptr); },
    };
    for (const auto &make : windows)
        dump.Window(*make());
    // The temporary folder is named differently on each run.
    QStringList lines = dump.Lines();
    return lines.replaceInStrings(folder.path(), QStringLiteral("FOLDER"));
}

// The bytes are taken as UTF-8, and a file that cannot be opened gives an empty string, so the
// comparison with it fails.
QString ReadUtf8(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return QString::fromStdString({std::istreambuf_iterator<char>(in), {}});
}

} // namespace

// CTest runs each case in a process of its own under an English locale (LANG=en_US.UTF-8): the
// setting "cs" must override it, and without a setting the locale's English holds.
TEST(WindowTexts, CzechTextsAreAsBefore)
{
    UseLanguage(ChooseLanguage("cs"));
    // The last line gets a line break too, so the file has as many breaks as texts: "a" and "b"
    // become "a\nb\n", two of each. EnglishShowsNoCzech counts them that way.
    const QString shown = EveryWindowsTexts().join('\n') + '\n';
    if (qEnvironmentVariableIsSet("KV_WRITE_WINDOW_TEXTS")) {
        // The temporary stream is flushed and closed at the end of this statement. The test is
        // then skipped and not passed, since nothing has been compared.
        std::ofstream(KV_CZECH_WINDOW_TEXTS, std::ios::binary) << shown.toStdString();
        GTEST_SKIP() << "written " << KV_CZECH_WINDOW_TEXTS;
    }
    EXPECT_EQ(shown.toStdString(), ReadUtf8(KV_CZECH_WINDOW_TEXTS).toStdString());
}

TEST(WindowTexts, EnglishShowsNoCzech)
{
    UseLanguage(ChooseLanguage(""));
    const QStringList english = EveryWindowsTexts();
    // Czech is recognised by its accented letters: "Zrušit" is caught by its š, while "Abort" has
    // nothing to catch.
    const QRegularExpression czech(QStringLiteral("[ěščřžýáíéůúťďňóĚŠČŘŽÝÁÍÉŮÚŤĎŇÓ]"));
    for (const QString &line : english)
        EXPECT_FALSE(line.contains(czech)) << line.toStdString();
    // The same controls carry the texts in both languages.
    EXPECT_EQ(english.size(), ReadUtf8(KV_CZECH_WINDOW_TEXTS).count('\n'));
}

// Qt's own file dialog, as the trend log and the certificate open it, in the interface's language
// (its Czech from Debian's qt6-translations-l10n).
QString FileDialogLookIn()
{
    QFileDialog dialog(nullptr, QStringLiteral("PDF"));
    // A native dialog would have no Qt widgets to search. The label is found by the object name it
    // has inside Qt's own dialog; if it is not there, the empty string makes the caller's
    // comparison fail and no null pointer is used.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const auto *label = dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    return label != nullptr ? label->text() : QString();
}

TEST(WindowTexts, CzechAlsoInQtsOwnDialogs)
{
    UseLanguage(ChooseLanguage("cs"));
    EXPECT_EQ(FileDialogLookIn(), QStringLiteral("Hledat v:"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Save"), QStringLiteral("&Uložit"));
    // Qt's translator does not reach the tool's own texts.
    EXPECT_EQ(QCoreApplication::translate("TForm6", "Zrušit"), QStringLiteral("Zrušit"));
}

TEST(WindowTexts, EnglishAlsoInQtsOwnDialogs)
{
    // Czech is set first on purpose: the second call has to remove the Qt translation that the
    // first one installed, which starting in English would not show.
    UseLanguage(ChooseLanguage("cs"));
    UseLanguage(ChooseLanguage("en"));
    EXPECT_EQ(FileDialogLookIn(), QStringLiteral("Look in:")) << "Qt's Czech is taken out again";
    EXPECT_EQ(QCoreApplication::translate("TForm6", "Zrušit"), QStringLiteral("Abort"));
}

// The plain layers and the drivers' texts, as the windows and kvctl show them; a text the
// translation does not know comes back as it is.
TEST(WindowTexts, EnglishPlainLayerTexts)
{
    UseLanguage(ChooseLanguage(""));
    EXPECT_EQ(Translate("DriverText", "Modul neodpovídá"), "Module does not answer");
    EXPECT_EQ(Translate("DriverText", "Text, který ovladač právě vymyslel"),
              "Text, který ovladač právě vymyslel");
    // The code is the sum of the kind of failure and the interface, and the text for it names the
    // library that belongs to this interface.
    EXPECT_EQ(LinkErrorString(ikLanConverter, LinkLibraryNotLoadable + ikLanConverter),
              "library initialisation error KLX3310.DLL");
    // The leading space belongs to the text looked up and is kept in the translation.
    EXPECT_EQ(Translate("ConfigTransfer", " Konfigurace přečtena."), " Configuration read.");
}
