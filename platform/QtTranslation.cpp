#include "platform/QtTranslation.h"

#include "platform/Translate.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

QTranslator &English()
{
    static QTranslator translator;
    return translator;
}

// Qt's own texts (the file dialogs, the standard buttons): their source is English, the Czech is
// Qt's translation as Debian ships it (qt6-translations-l10n); without it they stay English.
QTranslator &QtCzech()
{
    static QTranslator translator;
    return translator;
}

// The bus search makes texts on a thread of its own: the application's translate is the
// thread-safe way to the translator. kvctl has no application object and asks the translator.
std::string TranslateByQt(const char *context, const char *source)
{
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::translate(context, source).toStdString();
    const QString text = English().translate(context, source);
    return text.isEmpty() ? std::string(source) : text.toStdString();
}

} // namespace

void UseLanguage(TUserLanguage language)
{
    if (language == TUserLanguage::English && English().isEmpty() &&
        !English().load(QStringLiteral(":/i18n/ostracfg_en.qm")))
        language = TUserLanguage::Czech;
    const bool english = language == TUserLanguage::English;
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::removeTranslator(english ? &QtCzech() : &English());
        if (english)
            QCoreApplication::installTranslator(&English());
        else if (!QtCzech().isEmpty() || QtCzech().load(QStringLiteral("qtbase_cs"),
                                                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&QtCzech());
    }
    SetTranslator(english ? TranslateByQt : nullptr);
    SetInterfaceLanguage(language);
}
