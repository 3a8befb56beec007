#include "platform/QtTranslation.h"

#include "platform/Translate.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

QTranslator &English()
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
    if (language != TUserLanguage::English || !English().load(QStringLiteral(":/i18n/ostracfg_en.qm")))
        return;
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::installTranslator(&English());
    SetTranslator(TranslateByQt);
}
