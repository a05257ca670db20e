/*
 * Exposes the current colours, asset paths, text styles and fixed colours to QML as read-only
 * objects held by Theme. Colours and paths can change: Theme passes a set to setCurrent, the set
 * is stored, and one changed signal makes bound views read the getters again. Text styles and
 * fixed colours are constant and have no signal. During a theme animation colours are pushed step
 * by step but paths only at the end, so the two objects can belong to different themes for that
 * time. Colours and paths are looked up by token, the constant values by table position.
 */
#pragma once

// The QML faces of the current token sets: one property per colour token, themed asset path
// and text style. Views bind to these; the theme swaps the sets underneath.

#include "design/tokens/custom_assets.h"
#include "design/tokens/custom_colors.h"
#include "design/tokens/fixed_colors.h"
#include "design/tokens/text_styles.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <array>

namespace tindral::design {

// Holds whatever set Theme pushed last, which during an animation is a blend that belongs to
// neither theme. In a change from light to dark, t = 0.5 falls 100 ms into the 200 ms, and the
// getters then read the set that lerp made between the starting colours and the dark ones. Theme
// keeps this object as a member and publishes its address as a constant property, so views can
// hold on to the object while its contents change.
class ThemeColors : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QColor uiBackground READ uiBackground NOTIFY changed)
    Q_PROPERTY(QColor ui01 READ ui01 NOTIFY changed)
    Q_PROPERTY(QColor ui02 READ ui02 NOTIFY changed)
    Q_PROPERTY(QColor ui03 READ ui03 NOTIFY changed)
    Q_PROPERTY(QColor ui04 READ ui04 NOTIFY changed)
    Q_PROPERTY(QColor ui05 READ ui05 NOTIFY changed)
    Q_PROPERTY(QColor ui06 READ ui06 NOTIFY changed)
    Q_PROPERTY(QColor ui07 READ ui07 NOTIFY changed)
    Q_PROPERTY(QColor ui08 READ ui08 NOTIFY changed)
    Q_PROPERTY(QColor ui09 READ ui09 NOTIFY changed)
    Q_PROPERTY(QColor ui10 READ ui10 NOTIFY changed)
    Q_PROPERTY(QColor uiUp READ uiUp NOTIFY changed)
    Q_PROPERTY(QColor uiUp01 READ uiUp01 NOTIFY changed)
    Q_PROPERTY(QColor uiUp02 READ uiUp02 NOTIFY changed)
    Q_PROPERTY(QColor uiUp03 READ uiUp03 NOTIFY changed)
    Q_PROPERTY(QColor uiUp04 READ uiUp04 NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor secondaryPress READ secondaryPress NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor tertiaryPress READ tertiaryPress NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QColor primaryPress READ primaryPress NOTIFY changed)
    Q_PROPERTY(QColor danger READ danger NOTIFY changed)
    Q_PROPERTY(QColor dangerPress READ dangerPress NOTIFY changed)
    Q_PROPERTY(QColor cancel READ cancel NOTIFY changed)
    Q_PROPERTY(QColor cancelPress READ cancelPress NOTIFY changed)
    Q_PROPERTY(QColor success READ success NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor textStrong READ textStrong NOTIFY changed)
    Q_PROPERTY(QColor text01 READ text01 NOTIFY changed)
    Q_PROPERTY(QColor text02 READ text02 NOTIFY changed)
    Q_PROPERTY(QColor text03 READ text03 NOTIFY changed)
    Q_PROPERTY(QColor text04 READ text04 NOTIFY changed)
    Q_PROPERTY(QColor fieldReadonly READ fieldReadonly NOTIFY changed)
    Q_PROPERTY(QColor placeholder READ placeholder NOTIFY changed)
    Q_PROPERTY(QColor audio READ audio NOTIFY changed)
    Q_PROPERTY(QColor myaudio READ myaudio NOTIFY changed)
    Q_PROPERTY(QColor chatbook READ chatbook NOTIFY changed)
    Q_PROPERTY(QColor focus READ focus NOTIFY changed)
    Q_PROPERTY(QColor fixed01 READ fixed01 NOTIFY changed)
    Q_PROPERTY(QColor fixed02 READ fixed02 NOTIFY changed)
    Q_PROPERTY(QColor fixed03 READ fixed03 NOTIFY changed)
    Q_PROPERTY(QColor fixed04 READ fixed04 NOTIFY changed)
    Q_PROPERTY(QColor fixed05 READ fixed05 NOTIFY changed)
    Q_PROPERTY(QColor fixed06 READ fixed06 NOTIFY changed)
    Q_PROPERTY(QColor fixed07 READ fixed07 NOTIFY changed)
    Q_PROPERTY(QColor palette01 READ palette01 NOTIFY changed)
    Q_PROPERTY(QColor palette02 READ palette02 NOTIFY changed)
    Q_PROPERTY(QColor palette03 READ palette03 NOTIFY changed)
    Q_PROPERTY(QColor palette04 READ palette04 NOTIFY changed)
    Q_PROPERTY(QColor palette05 READ palette05 NOTIFY changed)
    Q_PROPERTY(QColor palette06 READ palette06 NOTIFY changed)
    Q_PROPERTY(QColor palette07 READ palette07 NOTIFY changed)
    Q_PROPERTY(QColor palette08 READ palette08 NOTIFY changed)
    Q_PROPERTY(QColor palette09 READ palette09 NOTIFY changed)
    Q_PROPERTY(QColor palette10 READ palette10 NOTIFY changed)
    Q_PROPERTY(QColor palette11 READ palette11 NOTIFY changed)
    Q_PROPERTY(QColor palette12 READ palette12 NOTIFY changed)
    Q_PROPERTY(QColor palette13 READ palette13 NOTIFY changed)
    Q_PROPERTY(QColor palette14 READ palette14 NOTIFY changed)

public:
    using QObject::QObject;
    // Returns a reference into this object, so what it refers to changes with the next setCurrent.
    // Theme copies the set into m_from before it animates; with a kept reference the starting
    // point of the blend would move along with every step.
    [[nodiscard]] const CustomColors &current() const { return m_colors; }
    // Copies the set, so the caller may pass a temporary, as Theme does with the result of lerp.
    // The new set is stored before the signal goes out, so a handler that calls a getter already
    // sees the new colours.
    void setCurrent(const CustomColors &colors);
    // Looks the name up at run time and returns an invalid QColor for an unknown one, without
    // logging. QML does not track what an invoked method reads, so a binding made of this call
    // alone is not evaluated again on a theme change; the named properties are.
    Q_INVOKABLE QColor byField(const QString &field) const;

    // The getters ask the set for a named token, so their order here is free and need not follow
    // ColorToken. A new token needs three matching entries to be usable as a property: the
    // enumerator, a getter and a Q_PROPERTY line with the changed signal. Without the signal,
    // views would keep the colour they read first.
    [[nodiscard]] QColor uiBackground() const { return m_colors.color(ColorToken::uiBackground); }
    [[nodiscard]] QColor ui01() const { return m_colors.color(ColorToken::ui01); }
    [[nodiscard]] QColor ui02() const { return m_colors.color(ColorToken::ui02); }
    [[nodiscard]] QColor ui03() const { return m_colors.color(ColorToken::ui03); }
    [[nodiscard]] QColor ui04() const { return m_colors.color(ColorToken::ui04); }
    [[nodiscard]] QColor ui05() const { return m_colors.color(ColorToken::ui05); }
    [[nodiscard]] QColor ui06() const { return m_colors.color(ColorToken::ui06); }
    [[nodiscard]] QColor ui07() const { return m_colors.color(ColorToken::ui07); }
    [[nodiscard]] QColor ui08() const { return m_colors.color(ColorToken::ui08); }
    [[nodiscard]] QColor ui09() const { return m_colors.color(ColorToken::ui09); }
    [[nodiscard]] QColor ui10() const { return m_colors.color(ColorToken::ui10); }
    // uiUp is a token of its own beside the numbered ones, not a shorthand for uiUp01, so a change
    // to one leaves the other as it was.
    [[nodiscard]] QColor uiUp() const { return m_colors.color(ColorToken::uiUp); }
    [[nodiscard]] QColor uiUp01() const { return m_colors.color(ColorToken::uiUp01); }
    [[nodiscard]] QColor uiUp02() const { return m_colors.color(ColorToken::uiUp02); }
    [[nodiscard]] QColor uiUp03() const { return m_colors.color(ColorToken::uiUp03); }
    [[nodiscard]] QColor uiUp04() const { return m_colors.color(ColorToken::uiUp04); }
    // The colours with Press in their name are separate tokens too. Nothing here derives them from
    // their base colour, so a new primary does not bring a new primaryPress with it.
    [[nodiscard]] QColor primary() const { return m_colors.color(ColorToken::primary); }
    [[nodiscard]] QColor secondaryPress() const { return m_colors.color(ColorToken::secondaryPress); }
    [[nodiscard]] QColor secondary() const { return m_colors.color(ColorToken::secondary); }
    [[nodiscard]] QColor tertiaryPress() const { return m_colors.color(ColorToken::tertiaryPress); }
    [[nodiscard]] QColor tertiary() const { return m_colors.color(ColorToken::tertiary); }
    [[nodiscard]] QColor primaryPress() const { return m_colors.color(ColorToken::primaryPress); }
    [[nodiscard]] QColor danger() const { return m_colors.color(ColorToken::danger); }
    [[nodiscard]] QColor dangerPress() const { return m_colors.color(ColorToken::dangerPress); }
    [[nodiscard]] QColor cancel() const { return m_colors.color(ColorToken::cancel); }
    [[nodiscard]] QColor cancelPress() const { return m_colors.color(ColorToken::cancelPress); }
    [[nodiscard]] QColor success() const { return m_colors.color(ColorToken::success); }
    // A colour like the others: reading error tells nothing about a failure.
    [[nodiscard]] QColor error() const { return m_colors.color(ColorToken::error); }
    [[nodiscard]] QColor textStrong() const { return m_colors.color(ColorToken::textStrong); }
    [[nodiscard]] QColor text01() const { return m_colors.color(ColorToken::text01); }
    [[nodiscard]] QColor text02() const { return m_colors.color(ColorToken::text02); }
    [[nodiscard]] QColor text03() const { return m_colors.color(ColorToken::text03); }
    [[nodiscard]] QColor text04() const { return m_colors.color(ColorToken::text04); }
    [[nodiscard]] QColor fieldReadonly() const { return m_colors.color(ColorToken::fieldReadonly); }
    [[nodiscard]] QColor placeholder() const { return m_colors.color(ColorToken::placeholder); }
    [[nodiscard]] QColor audio() const { return m_colors.color(ColorToken::audio); }
    [[nodiscard]] QColor myaudio() const { return m_colors.color(ColorToken::myaudio); }
    [[nodiscard]] QColor chatbook() const { return m_colors.color(ColorToken::chatbook); }
    [[nodiscard]] QColor focus() const { return m_colors.color(ColorToken::focus); }
    // Despite the name, fixed01 to fixed07 are read from the current set and notify like the other
    // tokens, so they pass through the blend as well. Colours that bypass the sets altogether are
    // in ThemeFixed.
    [[nodiscard]] QColor fixed01() const { return m_colors.color(ColorToken::fixed01); }
    [[nodiscard]] QColor fixed02() const { return m_colors.color(ColorToken::fixed02); }
    [[nodiscard]] QColor fixed03() const { return m_colors.color(ColorToken::fixed03); }
    [[nodiscard]] QColor fixed04() const { return m_colors.color(ColorToken::fixed04); }
    [[nodiscard]] QColor fixed05() const { return m_colors.color(ColorToken::fixed05); }
    [[nodiscard]] QColor fixed06() const { return m_colors.color(ColorToken::fixed06); }
    [[nodiscard]] QColor fixed07() const { return m_colors.color(ColorToken::fixed07); }
    // The numbers are part of the token names, not indices. To choose a palette colour by a
    // computed number, QML has to build the name and go through byField, with the zero kept:
    // "palette01" and not "palette1".
    [[nodiscard]] QColor palette01() const { return m_colors.color(ColorToken::palette01); }
    [[nodiscard]] QColor palette02() const { return m_colors.color(ColorToken::palette02); }
    [[nodiscard]] QColor palette03() const { return m_colors.color(ColorToken::palette03); }
    [[nodiscard]] QColor palette04() const { return m_colors.color(ColorToken::palette04); }
    [[nodiscard]] QColor palette05() const { return m_colors.color(ColorToken::palette05); }
    [[nodiscard]] QColor palette06() const { return m_colors.color(ColorToken::palette06); }
    [[nodiscard]] QColor palette07() const { return m_colors.color(ColorToken::palette07); }
    [[nodiscard]] QColor palette08() const { return m_colors.color(ColorToken::palette08); }
    [[nodiscard]] QColor palette09() const { return m_colors.color(ColorToken::palette09); }
    [[nodiscard]] QColor palette10() const { return m_colors.color(ColorToken::palette10); }
    [[nodiscard]] QColor palette11() const { return m_colors.color(ColorToken::palette11); }
    [[nodiscard]] QColor palette12() const { return m_colors.color(ColorToken::palette12); }
    [[nodiscard]] QColor palette13() const { return m_colors.color(ColorToken::palette13); }
    [[nodiscard]] QColor palette14() const { return m_colors.color(ColorToken::palette14); }

Q_SIGNALS:
    // One signal serves all colour properties, so a single setCurrent makes each bound colour be
    // read again, including those whose value stayed the same. During an animation this can happen
    // on every step, so handlers attached to it should stay cheap.
    void changed();

private:
    // A valid set is in place before Theme's constructor chooses the real one. If that choice is
    // light, setCurrent finds the sets equal and sends no signal.
    CustomColors m_colors = CustomColors::light();
};

// Asset paths ("assets/images/…") of the current set.
class ThemeAssets : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString addPost READ addPost NOTIFY changed)
    Q_PROPERTY(QString menu READ menu NOTIFY changed)
    Q_PROPERTY(QString searchGlass READ searchGlass NOTIFY changed)
    Q_PROPERTY(QString arrowRight24 READ arrowRight24 NOTIFY changed)
    Q_PROPERTY(QString arrowRight24Bold READ arrowRight24Bold NOTIFY changed)
    Q_PROPERTY(QString arrowBottom24 READ arrowBottom24 NOTIFY changed)
    Q_PROPERTY(QString pen24 READ pen24 NOTIFY changed)
    Q_PROPERTY(QString calendar READ calendar NOTIFY changed)
    Q_PROPERTY(QString viewerList READ viewerList NOTIFY changed)
    Q_PROPERTY(QString star READ star NOTIFY changed)
    Q_PROPERTY(QString heart24 READ heart24 NOTIFY changed)
    Q_PROPERTY(QString post READ post NOTIFY changed)
    Q_PROPERTY(QString publish READ publish NOTIFY changed)
    Q_PROPERTY(QString review READ review NOTIFY changed)
    Q_PROPERTY(QString profile READ profile NOTIFY changed)
    Q_PROPERTY(QString lock READ lock NOTIFY changed)
    Q_PROPERTY(QString heart16 READ heart16 NOTIFY changed)
    Q_PROPERTY(QString questionMark READ questionMark NOTIFY changed)
    Q_PROPERTY(QString share16 READ share16 NOTIFY changed)
    Q_PROPERTY(QString share24 READ share24 NOTIFY changed)
    Q_PROPERTY(QString likeBook READ likeBook NOTIFY changed)
    Q_PROPERTY(QString likeWriter READ likeWriter NOTIFY changed)
    Q_PROPERTY(QString likeKeyword READ likeKeyword NOTIFY changed)
    Q_PROPERTY(QString info16 READ info16 NOTIFY changed)
    Q_PROPERTY(QString info24 READ info24 NOTIFY changed)
    Q_PROPERTY(QString download READ download NOTIFY changed)
    Q_PROPERTY(QString downloadedInDesktop READ downloadedInDesktop NOTIFY changed)
    Q_PROPERTY(QString highlightFilled READ highlightFilled NOTIFY changed)
    Q_PROPERTY(QString clock36 READ clock36 NOTIFY changed)
    Q_PROPERTY(QString paperbook36 READ paperbook36 NOTIFY changed)
    Q_PROPERTY(QString statisticsRoutine36 READ statisticsRoutine36 NOTIFY changed)
    Q_PROPERTY(QString more READ more NOTIFY changed)
    Q_PROPERTY(QString trash READ trash NOTIFY changed)
    Q_PROPERTY(QString statisticsBook READ statisticsBook NOTIFY changed)
    Q_PROPERTY(QString statisticsTime READ statisticsTime NOTIFY changed)
    Q_PROPERTY(QString statisticsRoutine READ statisticsRoutine NOTIFY changed)
    Q_PROPERTY(QString arrowRight16 READ arrowRight16 NOTIFY changed)
    Q_PROPERTY(QString refresh16 READ refresh16 NOTIFY changed)
    Q_PROPERTY(QString close24 READ close24 NOTIFY changed)
    Q_PROPERTY(QString tabFeed READ tabFeed NOTIFY changed)
    Q_PROPERTY(QString tabSearch READ tabSearch NOTIFY changed)
    Q_PROPERTY(QString tabShelf READ tabShelf NOTIFY changed)
    Q_PROPERTY(QString tabToday READ tabToday NOTIFY changed)
    Q_PROPERTY(QString tabWebtoon READ tabWebtoon NOTIFY changed)

public:
    using QObject::QObject;
    // The set on screen now. While an animation runs this is still the outgoing set, even though
    // Theme's dark flag already names the new one.
    [[nodiscard]] const CustomAssets &current() const { return m_assets; }
    // Called by Theme at construction and when an animation reaches 1.0, never with a blend,
    // because paths have no value halfway. If an animation is stopped and restarted towards the
    // other theme, the paths in between are never pushed, and a return to the starting theme ends
    // with an equal set and no signal.
    void setCurrent(const CustomAssets &assets);
    // An unknown name gives an empty string rather than an error. As with the colours, a QML
    // binding that only calls this method does not follow theme changes.
    Q_INVOKABLE QString byField(const QString &field) const;

    // The getters return plain paths, not URLs. A view passes the path through Theme's assetUrl,
    // which turns it into a resource URL or, with a visible tint, into the URL of a tinted copy.
    [[nodiscard]] QString addPost() const { return m_assets.path(AssetToken::addPost); }
    [[nodiscard]] QString menu() const { return m_assets.path(AssetToken::menu); }
    [[nodiscard]] QString searchGlass() const { return m_assets.path(AssetToken::searchGlass); }
    // arrowRight24 and arrowRight24Bold are independent tokens: the bold one has its own path and
    // is not produced from the plain one.
    [[nodiscard]] QString arrowRight24() const { return m_assets.path(AssetToken::arrowRight24); }
    [[nodiscard]] QString arrowRight24Bold() const { return m_assets.path(AssetToken::arrowRight24Bold); }
    [[nodiscard]] QString arrowBottom24() const { return m_assets.path(AssetToken::arrowBottom24); }
    [[nodiscard]] QString pen24() const { return m_assets.path(AssetToken::pen24); }
    [[nodiscard]] QString calendar() const { return m_assets.path(AssetToken::calendar); }
    [[nodiscard]] QString viewerList() const { return m_assets.path(AssetToken::viewerList); }
    [[nodiscard]] QString star() const { return m_assets.path(AssetToken::star); }
    [[nodiscard]] QString heart24() const { return m_assets.path(AssetToken::heart24); }
    [[nodiscard]] QString post() const { return m_assets.path(AssetToken::post); }
    [[nodiscard]] QString publish() const { return m_assets.path(AssetToken::publish); }
    [[nodiscard]] QString review() const { return m_assets.path(AssetToken::review); }
    [[nodiscard]] QString profile() const { return m_assets.path(AssetToken::profile); }
    [[nodiscard]] QString lock() const { return m_assets.path(AssetToken::lock); }
    // The number belongs to the token name. heart16 and heart24 each have their own path, so
    // replacing one image leaves the other alone, and no getter picks between them by the size a
    // view draws at.
    [[nodiscard]] QString heart16() const { return m_assets.path(AssetToken::heart16); }
    [[nodiscard]] QString questionMark() const { return m_assets.path(AssetToken::questionMark); }
    [[nodiscard]] QString share16() const { return m_assets.path(AssetToken::share16); }
    [[nodiscard]] QString share24() const { return m_assets.path(AssetToken::share24); }
    [[nodiscard]] QString likeBook() const { return m_assets.path(AssetToken::likeBook); }
    [[nodiscard]] QString likeWriter() const { return m_assets.path(AssetToken::likeWriter); }
    [[nodiscard]] QString likeKeyword() const { return m_assets.path(AssetToken::likeKeyword); }
    [[nodiscard]] QString info16() const { return m_assets.path(AssetToken::info16); }
    [[nodiscard]] QString info24() const { return m_assets.path(AssetToken::info24); }
    [[nodiscard]] QString download() const { return m_assets.path(AssetToken::download); }
    [[nodiscard]] QString downloadedInDesktop() const { return m_assets.path(AssetToken::downloadedInDesktop); }
    [[nodiscard]] QString highlightFilled() const { return m_assets.path(AssetToken::highlightFilled); }
    [[nodiscard]] QString clock36() const { return m_assets.path(AssetToken::clock36); }
    [[nodiscard]] QString paperbook36() const { return m_assets.path(AssetToken::paperbook36); }
    // Not the same token as statisticsRoutine, which is looked up separately.
    [[nodiscard]] QString statisticsRoutine36() const { return m_assets.path(AssetToken::statisticsRoutine36); }
    [[nodiscard]] QString more() const { return m_assets.path(AssetToken::more); }
    [[nodiscard]] QString trash() const { return m_assets.path(AssetToken::trash); }
    [[nodiscard]] QString statisticsBook() const { return m_assets.path(AssetToken::statisticsBook); }
    [[nodiscard]] QString statisticsTime() const { return m_assets.path(AssetToken::statisticsTime); }
    [[nodiscard]] QString statisticsRoutine() const { return m_assets.path(AssetToken::statisticsRoutine); }
    [[nodiscard]] QString arrowRight16() const { return m_assets.path(AssetToken::arrowRight16); }
    [[nodiscard]] QString refresh16() const { return m_assets.path(AssetToken::refresh16); }
    [[nodiscard]] QString close24() const { return m_assets.path(AssetToken::close24); }
    // The tab icons are themed by path, so after a switch they change in one step when the
    // animation ends, while colours around them fade over the 200 ms.
    [[nodiscard]] QString tabFeed() const { return m_assets.path(AssetToken::tabFeed); }
    [[nodiscard]] QString tabSearch() const { return m_assets.path(AssetToken::tabSearch); }
    [[nodiscard]] QString tabShelf() const { return m_assets.path(AssetToken::tabShelf); }
    [[nodiscard]] QString tabToday() const { return m_assets.path(AssetToken::tabToday); }
    [[nodiscard]] QString tabWebtoon() const { return m_assets.path(AssetToken::tabWebtoon); }

Q_SIGNALS:
    // Theme sends the final colours first and the paths second, so a handler on the colours'
    // signal can still read the old paths. Code that needs both to match should wait for this
    // signal, bearing in mind that it stays silent if the paths did not change.
    void changed();

private:
    // Same start as the colours: light until Theme's constructor pushes its choice, so no getter
    // ever reads from an unset path set.
    CustomAssets m_assets = CustomAssets::light();
};

// The type scale; constant for the whole run.
class ThemeText : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(tindral::design::TextStyle display5 READ display5 CONSTANT)
    Q_PROPERTY(tindral::design::TextStyle display4 READ display4 CONSTANT)
    Q_PROPERTY(tindral::design::TextStyle display3 READ display3 CONSTANT)
    Q_PROPERTY(tindral::design::TextStyle display2 READ display2 CONSTANT)
    Q_PROPERTY(tindral::design::TextStyle display1 READ display1 CONSTANT)
    Q_PROPERTY(tindral::design::TextStyle headline READ headline CONSTANT)
    Q_PROPERTY(tindral::design::TextStyle subhead3 READ subhead3 CONSTANT)
    Q_PROPERTY(tindral::design::TextStyle subhead2 READ subhead2 CONSTANT)
    Q_PROPERTY(tindral::design::TextStyle subhead1 READ subhead1 CONSTANT)
    Q_PROPERTY(tindral::design::TextStyle bodyLong2 READ bodyLong2 CONSTANT)
    Q_PROPERTY(tindral::design::TextStyle body2 READ body2 CONSTANT)
    Q_PROPERTY(tindral::design::TextStyle bodyLong1 READ bodyLong1 CONSTANT)
    Q_PROPERTY(tindral::design::TextStyle body1 READ body1 CONSTANT)
    Q_PROPERTY(tindral::design::TextStyle caption2 READ caption2 CONSTANT)
    Q_PROPERTY(tindral::design::TextStyle caption1 READ caption1 CONSTANT)
    Q_PROPERTY(tindral::design::TextStyle headlineRegular READ headlineRegular CONSTANT)
    Q_PROPERTY(tindral::design::TextStyle display1Regular READ display1Regular CONSTANT)

public:
    // Needs a constructor of its own, where the sibling classes inherit QObject's, because the
    // styles are copied into m_styles here. After that nothing writes to them, which is what
    // allows the properties to be declared CONSTANT.
    explicit ThemeText(QObject *parent = nullptr);
    // For names known only at run time. An unknown name is logged and answered with body1, so the
    // text is still drawn; the colour and asset lookups return an empty value instead. The return
    // type is written with its full namespace because moc records the type as spelled, and QML has
    // to find it under that name.
    Q_INVOKABLE tindral::design::TextStyle byName(const QString &factory) const;

    // From here on each getter is bound to a position in textStyleTable: row 0 must be display5,
    // row 1 display4, and so on down. A row inserted at the top would make display5 return the new
    // style and shift all the others, with no compile error to show it.
    [[nodiscard]] TextStyle display5() const { return m_styles[0]; }
    [[nodiscard]] TextStyle display4() const { return m_styles[1]; }
    [[nodiscard]] TextStyle display3() const { return m_styles[2]; }
    [[nodiscard]] TextStyle display2() const { return m_styles[3]; }
    [[nodiscard]] TextStyle display1() const { return m_styles[4]; }
    [[nodiscard]] TextStyle headline() const { return m_styles[5]; }
    [[nodiscard]] TextStyle subhead3() const { return m_styles[6]; }
    [[nodiscard]] TextStyle subhead2() const { return m_styles[7]; }
    [[nodiscard]] TextStyle subhead1() const { return m_styles[8]; }
    // The long variant comes before its plain one: bodyLong2 is 9 and body2 is 10, then bodyLong1
    // is 11 and body1 is 12. Swapping a pair in the table would exchange two styles unnoticed.
    [[nodiscard]] TextStyle bodyLong2() const { return m_styles[9]; }
    [[nodiscard]] TextStyle body2() const { return m_styles[10]; }
    [[nodiscard]] TextStyle bodyLong1() const { return m_styles[11]; }
    [[nodiscard]] TextStyle body1() const { return m_styles[12]; }
    [[nodiscard]] TextStyle caption2() const { return m_styles[13]; }
    [[nodiscard]] TextStyle caption1() const { return m_styles[14]; }
    // The two regular variants sit at the end, at 15 and 16, away from headline at 5 and display1
    // at 4. Adding a style after them leaves the existing indices as they are.
    [[nodiscard]] TextStyle headlineRegular() const { return m_styles[15]; }
    [[nodiscard]] TextStyle display1Regular() const { return m_styles[16]; }

private:
    // The size matches the getters' indices 0 to 16. It has to grow together with the table,
    // because the constructor fills it row by row without checking the bound; places the table
    // does not reach keep a default-constructed TextStyle.
    std::array<TextStyle, 17> m_styles;
};

// Colours that stay the same in both themes.
class ThemeFixed : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QColor white READ white CONSTANT)
    Q_PROPERTY(QColor black READ black CONSTANT)
    Q_PROPERTY(QColor primaryButtonText READ primaryButtonText CONSTANT)
    Q_PROPERTY(QColor dialogBarrier READ dialogBarrier CONSTANT)
    Q_PROPERTY(QColor overlayBarrier READ overlayBarrier CONSTANT)
    Q_PROPERTY(QColor toastBox READ toastBox CONSTANT)
    Q_PROPERTY(QColor spinnerTrack READ spinnerTrack CONSTANT)
    Q_PROPERTY(QColor spinnerIndicator READ spinnerIndicator CONSTANT)
    Q_PROPERTY(QColor speechBubble READ speechBubble CONSTANT)
    Q_PROPERTY(QColor buttonShadowNear READ buttonShadowNear CONSTANT)
    Q_PROPERTY(QColor buttonShadowFar READ buttonShadowFar CONSTANT)
    Q_PROPERTY(QColor showcaseToggle READ showcaseToggle CONSTANT)
    Q_PROPERTY(QColor showcaseChipText READ showcaseChipText CONSTANT)
    Q_PROPERTY(QColor showcaseChipBox READ showcaseChipBox CONSTANT)
    Q_PROPERTY(QColor showcaseRule READ showcaseRule CONSTANT)
    Q_PROPERTY(QColor showcaseDarkPage READ showcaseDarkPage CONSTANT)
    Q_PROPERTY(QColor showcaseDarkText READ showcaseDarkText CONSTANT)
    Q_PROPERTY(QColor showcaseLightText READ showcaseLightText CONSTANT)

public:
    using QObject::QObject;

    // fromRgba keeps the alpha byte, which QColor's constructor from a QRgb would drop, making a
    // translucent entry opaque. The index is the row in kFixedColors, so the table's order is part
    // of this class: reordering it changes colours without a compile error.
    [[nodiscard]] QColor white() const { return QColor::fromRgba(kFixedColors[0].value); }
    [[nodiscard]] QColor black() const { return QColor::fromRgba(kFixedColors[1].value); }
    [[nodiscard]] QColor primaryButtonText() const { return QColor::fromRgba(kFixedColors[2].value); }
    // dialogBarrier and overlayBarrier are separate rows, 3 and 4, so one can be adjusted without
    // touching the other.
    [[nodiscard]] QColor dialogBarrier() const { return QColor::fromRgba(kFixedColors[3].value); }
    [[nodiscard]] QColor overlayBarrier() const { return QColor::fromRgba(kFixedColors[4].value); }
    [[nodiscard]] QColor toastBox() const { return QColor::fromRgba(kFixedColors[5].value); }
    [[nodiscard]] QColor spinnerTrack() const { return QColor::fromRgba(kFixedColors[6].value); }
    [[nodiscard]] QColor spinnerIndicator() const { return QColor::fromRgba(kFixedColors[7].value); }
    [[nodiscard]] QColor speechBubble() const { return QColor::fromRgba(kFixedColors[8].value); }
    // The near and far shadow colours are read from neighbouring rows, 9 and 10; exchanging those
    // rows would swap the two shadows.
    [[nodiscard]] QColor buttonShadowNear() const { return QColor::fromRgba(kFixedColors[9].value); }
    [[nodiscard]] QColor buttonShadowFar() const { return QColor::fromRgba(kFixedColors[10].value); }
    [[nodiscard]] QColor showcaseToggle() const { return QColor::fromRgba(kFixedColors[11].value); }
    [[nodiscard]] QColor showcaseChipText() const { return QColor::fromRgba(kFixedColors[12].value); }
    [[nodiscard]] QColor showcaseChipBox() const { return QColor::fromRgba(kFixedColors[13].value); }
    [[nodiscard]] QColor showcaseRule() const { return QColor::fromRgba(kFixedColors[14].value); }
    // The showcase colours carry dark or light in their names but do not follow the theme:
    // showcaseDarkText and showcaseLightText each return the same colour whichever set is current.
    [[nodiscard]] QColor showcaseDarkPage() const { return QColor::fromRgba(kFixedColors[15].value); }
    [[nodiscard]] QColor showcaseDarkText() const { return QColor::fromRgba(kFixedColors[16].value); }
    // The highest index in use, so kFixedColors needs at least 18 rows. A new colour is best added
    // after it, with its own getter and a CONSTANT property, which leaves the rows above in place.
    [[nodiscard]] QColor showcaseLightText() const { return QColor::fromRgba(kFixedColors[17].value); }
};

} // namespace tindral::design
