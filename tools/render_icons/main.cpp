// Renders res/icons/tavrel.svg into the PNG sizes the application ships.
//   render_icons SVG OUTPUT_FOLDER   writes tavrel-16.png ... tavrel-256.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    // The application object must exist before the SVG renderer or any painting.
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: render_icons SVG OUTPUT_FOLDER\n");
        return 2;
    }
    QSvgRenderer renderer(args[1]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icons: %s: not a valid SVG file\n", qPrintable(args[1]));
        return 1;
    }
    for (int size : {16, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // Filled transparent, so whatever the SVG leaves unpainted stays see-through in the PNG.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scales the drawing to fill the whole square whatever size the SVG declares.
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        const QString path = QStringLiteral("%1/tavrel-%2.png").arg(args[2]).arg(size);
        // The .png suffix picks the format; the first failed save stops with status 1, and sizes
        // already written stay in place.
        if (!image.save(path)) {
            std::fprintf(stderr, "render_icons: %s: could not be written\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
