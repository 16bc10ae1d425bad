#include "platform/localized.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

// Keys are looked up at run time, so lupdate cannot see them at their call
// sites. They are listed here, with the English text, so that updating the
// tables keeps every one of them. (The empty key has no entry: a table cannot
// hold an empty id, and its text is empty anyway.)
[[maybe_unused]] const char *const kKeys[] = {
    //% "Archives are the builds you made for distribution, with their debug symbols. Deleting an archive frees its space for good: that build can no longer be re-signed, exported or symbolicated."
    QT_TRID_NOOP("analysis.archives.summary"),
    //% "Simulator devices hold the apps, data and settings of each simulated device. Deleting a device removes everything installed on it; the device can be created again in the development tools."
    QT_TRID_NOOP("analysis.simulators.summary"),
    //% "Device support files are copied from every device and system version you have debugged on (iOS, watchOS, tvOS, macOS). Deleting them is safe: they are copied again, which takes a while, the next time that device is connected."
    QT_TRID_NOOP("analysis.iOSDeviceSupport.summary"),
    //% "Watch device support files are copied from every watch and system version you have debugged on. Deleting them is safe: they are copied again, which takes a while, the next time that watch is connected."
    QT_TRID_NOOP("analysis.watchOSDeviceSupport.summary"),
    //% "Derived data holds the intermediate build products, indexes and logs of your projects. Deleting it is safe: it is rebuilt on the next build, which then takes longer."
    QT_TRID_NOOP("analysis.derivedData.summary"),
    //% "Preview devices are the simulated devices that render interface previews. Deleting them is safe: they are created again the next time a preview runs."
    QT_TRID_NOOP("analysis.previews.summary"),
    //% "Simulator caches hold the shared libraries prepared for each simulator runtime. Deleting them is safe: they are rebuilt when a simulator next starts, which then takes longer."
    QT_TRID_NOOP("analysis.simulatorCaches.summary"),
    //% "Brushwick needs access to your developer folder."
    QT_TRID_NOOP("developer_auth_title"),
    //% "Choose the folder “Developer” inside the folder “Library” of your home folder, then confirm. Brushwick only reads it, and moves items to the Trash only when you ask."
    QT_TRID_NOOP("developer_auth_tip"),
    //% "Welcome"
    QT_TRID_NOOP("sidebar.welcome"),
    //% "Brushwick"
    QT_TRID_NOOP("Brushwick"),
    //% "Brushwick measures what the development tools keep in your developer folder. The first time, you will be asked to choose that folder so that Brushwick may read it."
    QT_TRID_NOOP("welcome.need_authorize"),
    //% "Analyze"
    QT_TRID_NOOP("welcome.button_analyze"),
    //% "Analyze Again"
    QT_TRID_NOOP("welcome.button_analyze_again"),
    //% "Selected: %1"
    QT_TRID_NOOP("Selected %@"),
    //% "Change Location"
    QT_TRID_NOOP("welcome.button_change_location"),
    //% "Error"
    QT_TRID_NOOP("Error"),
    //% "This is not a developer folder"
    QT_TRID_NOOP("xcode_not_found_title"),
    //% "The chosen folder holds no folder “Xcode”. Choose the folder “Developer” inside the folder “Library” of your home folder."
    QT_TRID_NOOP("xcode_not_found_body"),
    //% "Your settings could not be read"
    QT_TRID_NOOP("settings.damaged_title"),
    //% "The settings file “%1” is damaged or cannot be read. Brushwick leaves it as it is, so your choices (the developer folder, the window’s place) will not be kept until the file is repaired or removed."
    QT_TRID_NOOP("settings.damaged_body"),
    //% "Show in Folder"
    QT_TRID_NOOP("results.button_reveal"),
    //% "Move to Trash"
    QT_TRID_NOOP("results.button_trash"),
};

// The program's table and Qt's own (the labels of standard buttons and
// dialogs) for the same language.
std::unique_ptr<QTranslator> s_translator;
std::unique_ptr<QTranslator> s_qtTranslator;

void replaceTranslator(std::unique_ptr<QTranslator> &slot, std::unique_ptr<QTranslator> translator)
{
    if (slot)
        QCoreApplication::removeTranslator(slot.get());
    slot = std::move(translator);
    if (slot)
        QCoreApplication::installTranslator(slot.get());
}

} // namespace

QString localized(const QString &key)
{
    // qtTrId would look the empty id up like any other; it has no text.
    if (key.isEmpty())
        return {};
    return qtTrId(key.toUtf8().constData());
}

QString localized(const QString &key, const QString &argument)
{
    QString text = localized(key);
    if (text.contains(QLatin1String("%1")))
        return text.arg(argument);
    // No text in the table: show the key with its argument in place.
    return text.replace(QLatin1String("%@"), argument);
}

QString localizedOr(const char *key, const char *english)
{
    const QString text = localized(QString::fromLatin1(key));
    return text == QLatin1String(key) ? QString::fromUtf8(english) : text;
}

QString installTranslations(const QLocale &locale)
{
    auto translator = std::make_unique<QTranslator>();
    // Tables are compiled into the program under :/i18n/brushwick_<language>.qm.
    const QString directory = QStringLiteral(":/i18n");
    const QString name = QStringLiteral("brushwick");
    if (!translator->load(locale, name, QStringLiteral("_"), directory)
        && !translator->load(name + QStringLiteral("_en"), directory))
        return {};
    const QString language = translator->language().section(QLatin1Char('_'), 0, 0);
    replaceTranslator(s_translator, std::move(translator));

    // Qt's labels follow the program's language, not the locale: an English
    // window keeps English standard buttons. Qt's tables are optional.
    std::unique_ptr<QTranslator> qtTranslator;
    if (language != QLatin1String("en")) {
        qtTranslator = std::make_unique<QTranslator>();
        if (!qtTranslator->load(QStringLiteral("qtbase_") + language,
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            qtTranslator.reset();
    }
    replaceTranslator(s_qtTranslator, std::move(qtTranslator));
    return language;
}
