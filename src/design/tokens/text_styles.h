#pragma once

// The type scale: 17 text styles on Pretendard. A style is a value the views read (family,
// pixel size, weight, letter spacing, and the line height as a multiple of the size).

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <span>

namespace tindral::design {

inline constexpr auto kPretendardFamily = "Pretendard";
// Looked up by name alone by the text overlay and the download notice.
inline constexpr auto kSpoqaFamily = "SpoqaHanSansNeo";

class TextStyle
{
    Q_GADGET
    QML_VALUE_TYPE(textStyle)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString family MEMBER family CONSTANT)
    Q_PROPERTY(double size MEMBER size CONSTANT)
    Q_PROPERTY(int weight MEMBER weight CONSTANT)
    Q_PROPERTY(double letterSpacing MEMBER letterSpacing CONSTANT)
    Q_PROPERTY(double height MEMBER height CONSTANT)
    Q_PROPERTY(double lineHeight READ lineHeight CONSTANT)
    Q_PROPERTY(QFont font READ font CONSTANT)

public:
    QString name; // the factory name, "body1"
    QString family = QString::fromLatin1(kPretendardFamily);
    double size = 14;
    int weight = 400;
    double letterSpacing = 0;
    double height = 1; // line height ÷ size

    [[nodiscard]] double lineHeight() const { return size * height; }
    [[nodiscard]] QFont font() const;

    bool operator==(const TextStyle &) const = default;
};

struct TextStyleInfo
{
    const char *factory; // "body1"
    const char *showcaseName; // "Body 1"; empty when the showcase leaves it out
    double size;
    int weight;
    double letterSpacing;
    double height;
};

[[nodiscard]] std::span<const TextStyleInfo> textStyleTable();
[[nodiscard]] std::optional<TextStyle> textStyle(const QString &factory);

} // namespace tindral::design
