// Renders the application icon's SVG into PNGs of the given sizes, at build
// time: rendericon ICON.svg SIZE OUT.png [SIZE OUT.png]...
//
// Only QImage, QPainter and QSvgRenderer: no QGuiApplication, so it needs no
// display and no platform plugin.
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

namespace {

int fail(const char *message, const char *argument)
{
    std::fprintf(stderr, "rendericon: %s%s\n", message, argument);
    return EXIT_FAILURE;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4 || argc % 2 != 0)
        return fail("usage: rendericon ICON.svg SIZE OUT.png [SIZE OUT.png]...", "");

    QSvgRenderer renderer(QFile::decodeName(argv[1]));
    if (!renderer.isValid())
        return fail("cannot read the SVG file ", argv[1]);

    for (int i = 2; i < argc; i += 2) {
        bool ok = false;
        const int side = QByteArray(argv[i]).toInt(&ok);
        if (!ok || side < 1 || side > 4096)
            return fail("not a size between 1 and 4096: ", argv[i]);

        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        renderer.render(&painter);
        painter.end();

        // Written whole or not at all: a half-written icon newer than the SVG
        // would look up to date to the next build.
        QSaveFile file(QFile::decodeName(argv[i + 1]));
        if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
            return fail("cannot write ", argv[i + 1]);
    }
    return EXIT_SUCCESS;
}
