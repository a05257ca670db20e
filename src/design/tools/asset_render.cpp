// Build-time tool: draws every PNG of the design system from the icon set and our own SVGs, as
// listed in assets/design/images.txt.
// Usage: tindral_asset_render <manifest> <icon-set dir> <own svg dir> <output dir>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

namespace {

// These two tint only the filled layer of a "duotone" image; the outline above it takes its colour
// from the manifest entry.
constexpr auto kDuotoneFill = "#FFEB60";
constexpr double kDuotoneOpacity = 0.6;

// One manifest line, with its columns in this field order, which main relies on when it fills the
// struct by position.
struct Entry
{
    QString name;
    QString source;
    int width = 0;
    int height = 0;
    QString colour; // empty: keep the file's colours
    QString stroke; // empty: keep the file's stroke width
};

// A file that cannot be opened and an empty file both give an empty array, which render treats as
// a failure.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Works on the SVG text before it is parsed. Only shapes that use currentColor change colour;
// colours written out in the file stay.
QByteArray recolour(QByteArray svg, const Entry &entry)
{
    if (!entry.colour.isEmpty())
        svg.replace("currentColor", entry.colour.toLatin1());
    if (!entry.stroke.isEmpty()) {
        QString text = QString::fromUtf8(svg);
        // Matches plain numbers in double-quoted attributes: with stroke 1.5, stroke-width="2"
        // becomes stroke-width="1.5". Widths with a unit or inside a style attribute are left
        // alone.
        text.replace(QRegularExpression(QStringLiteral("stroke-width=\"[0-9.]+\"")),
                     QStringLiteral("stroke-width=\"%1\"").arg(entry.stroke));
        svg = text.toUtf8();
    }
    return svg;
}

bool paint(QPainter &painter, const QByteArray &svg, const QRectF &box, const QString &what)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "asset_render: %s is not a valid SVG\n", qPrintable(what));
        return false;
    }
    renderer.render(&painter, box);
    return true;
}

// Draws one entry in memory and writes it only when every layer succeeded, so a failed entry
// leaves an earlier output file as it was.
bool render(const Entry &entry, const QString &iconDir, const QString &ownDir, const QString &outDir)
{
    QImage image(entry.width, entry.height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before anything is drawn over it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, entry.width, entry.height);

    // "tabler:outline/star" splits into kind "tabler" and ref "outline/star", read from
    // outline/star.svg in the icon directory. A duotone ref is a bare name, because that branch
    // adds the filled and outline folders itself. An unknown kind matches no branch, leaves ok
    // false and is reported below.
    const QString kind = entry.source.section(QLatin1Char(':'), 0, 0);
    const QString ref = entry.source.section(QLatin1Char(':'), 1);
    bool ok = false;
    if (kind == QLatin1String("tabler")) {
        const QString path = iconDir + QLatin1Char('/') + ref + QStringLiteral(".svg");
        const QByteArray svg = readFile(path);
        ok = !svg.isEmpty() && paint(painter, recolour(svg, entry), box, path);
    } else if (kind == QLatin1String("duotone")) {
        // A tinted filled shape under the outline.
        const QString filled = iconDir + QStringLiteral("/filled/") + ref + QStringLiteral(".svg");
        const QString outline = iconDir + QStringLiteral("/outline/") + ref + QStringLiteral(".svg");
        QByteArray under = readFile(filled);
        under.replace("currentColor", kDuotoneFill);
        painter.setOpacity(kDuotoneOpacity);
        ok = !under.isEmpty() && paint(painter, under, box, filled);
        // Opacity stays set on the painter, so without this reset the outline would be drawn at
        // 0.6 as well.
        painter.setOpacity(1.0);
        const QByteArray over = readFile(outline);
        ok = ok && !over.isEmpty() && paint(painter, recolour(over, entry), box, outline);
    } else if (kind == QLatin1String("own")) {
        const QString path = ownDir + QLatin1Char('/') + ref + QStringLiteral(".svg");
        const QByteArray svg = readFile(path);
        ok = !svg.isEmpty() && paint(painter, recolour(svg, entry), box, path);
    }
    // Finishes drawing before the image is saved.
    painter.end();
    if (!ok) {
        std::fprintf(stderr, "asset_render: cannot draw %s from %s\n", qPrintable(entry.name),
                     qPrintable(entry.source));
        return false;
    }
    const QString target = outDir + QLatin1Char('/') + entry.name;
    if (!image.save(target, "PNG")) {
        std::fprintf(stderr, "asset_render: cannot write %s\n", qPrintable(target));
        return false;
    }
    return true;
}

} // namespace

// Exit codes: 2 for wrong arguments, 1 if the manifest cannot be read or any entry failed, 0
// otherwise. A bad entry does not stop the loop, so one run reports on the whole manifest.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // Program name plus four arguments, counted after QGuiApplication has removed the options that
    // Qt itself handles.
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <manifest> <icon-set dir> <own svg dir> <output dir>\n", argv[0]);
        return 2;
    }
    const QString manifestPath = QString::fromLocal8Bit(argv[1]);
    const QString iconDir = QString::fromLocal8Bit(argv[2]);
    const QString ownDir = QString::fromLocal8Bit(argv[3]);
    const QString outDir = QString::fromLocal8Bit(argv[4]);
    QDir().mkpath(outDir);

    QFile manifest(manifestPath);
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "asset_render: cannot read %s\n", qPrintable(manifestPath));
        return 1;
    }
    QTextStream in(&manifest);
    int failures = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = line.split(QRegularExpression(QStringLiteral("\\s+")));
        if (f.size() != 6) {
            std::fprintf(stderr, "asset_render: bad line: %s\n", qPrintable(line));
            ++failures;
            continue;
        }
        // Columns are split on whitespace and cannot be blank, so "-" stands for an empty colour
        // or stroke.
        const auto orEmpty = [](const QString &v) { return v == QLatin1String("-") ? QString() : v; };
        const Entry entry{f[0], f[1], f[2].toInt(), f[3].toInt(), orEmpty(f[4]), orEmpty(f[5])};
        // toInt gives 0 for text that is not a number, so this check also catches a malformed
        // size.
        if (entry.width <= 0 || entry.height <= 0 || !render(entry, iconDir, ownDir, outDir))
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
