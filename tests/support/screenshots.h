#pragma once

#include <QPalette>
#include <QString>

class QImage;

// Pictures of drawn widgets, saved for looking at (script/screenshots).
namespace Fixture {

// The folder that pictures of drawn widgets are saved to for looking at:
// the one BRUSHWICK_SCREENSHOTS names (script/screenshots sets it), or empty,
// when a test run writes no files.
[[nodiscard]] QString screenshotsFolder();
// Saves `image` as `name`.png in screenshotsFolder(). True when it was saved
// or nothing is to be saved; a null image is never right.
[[nodiscard]] bool saveScreenshot(const QImage &image, const QString &name);

// While it lives, the application has the palette the screenshots are to
// be taken in (BRUSHWICK_SCREENSHOTS_PALETTE: "dark", else the light one).
class ScreenshotPalette
{
public:
    ScreenshotPalette();
    ~ScreenshotPalette();
    Q_DISABLE_COPY_MOVE(ScreenshotPalette)

private:
    QPalette m_previous;
};

} // namespace Fixture
