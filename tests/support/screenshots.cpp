/*
 * Saves test pictures to a folder taken from the environment, and swaps the application's palette
 * for the lifetime of an object.
 */
#include "support/screenshots.h"

#include "support/palettes.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>

namespace Fixture {

QString screenshotsFolder()
{
    return qEnvironmentVariable("BRUSHWICK_SCREENSHOTS");
}

bool saveScreenshot(const QImage &image, const QString &name)
{
    // Checked before the folder, so a null image gives false even in a run that saves nothing.
    if (image.isNull())
        return false;
    const QString folder = screenshotsFolder();
    if (folder.isEmpty())
        return true;
    return QDir().mkpath(folder) && image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

ScreenshotPalette::ScreenshotPalette() : m_previous(QApplication::palette())
{
    // An unset variable reads as an empty string, which named() turns into the light palette. The
    // initialiser has already kept the old one.
    QApplication::setPalette(Palettes::named(qEnvironmentVariable("BRUSHWICK_SCREENSHOTS_PALETTE")));
    // The icons of a desktop's theme, as a desktop session would give them;
    // headless platforms have none.
    if (const QString theme = qEnvironmentVariable("BRUSHWICK_SCREENSHOTS_ICON_THEME"); !theme.isEmpty()) {
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QStringLiteral("/usr/share/icons"));
        QIcon::setThemeName(theme);
    }
}

ScreenshotPalette::~ScreenshotPalette()
{
    QApplication::setPalette(m_previous);
}

} // namespace Fixture
