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

// kvctl has no application object: the plain layers ask the translator itself.
std::string TranslateByQt(const char *context, const char *source)
{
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
