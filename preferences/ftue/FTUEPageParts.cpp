#include "preferences/ftue/FTUEPageParts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QIcon>
#include <QPalette>
#include <QShortcut>

#include "preferences/ftue/ReturnKeyLatch.h"
#include "shell/views/DividerView.h"
#include "shell/views/PaddingButton.h"

namespace glimmora::ftue {
namespace {

constexpr const char* kFtueImage = ":/glimmora/images/ftueImage.svg";
// Drawn at this size; the file is twice as large so it stays sharp on dense screens.
constexpr QSize kFtueImageSize(260, 160);

}  // namespace

QLabel* makeMainImage(QWidget* page) {
    auto* image = new QLabel(page);
    const QIcon picture{QString::fromLatin1(kFtueImage)};
    const qreal ratio = page->devicePixelRatioF() > 1 ? page->devicePixelRatioF() : qApp->devicePixelRatio();
    QPixmap pixmap = picture.pixmap(kFtueImageSize, ratio);
    image->setPixmap(pixmap);
    image->setFixedSize(kFtueImageSize);
    image->setAttribute(Qt::WA_TranslucentBackground);
    auto* shadow = new QGraphicsDropShadowEffect(image);
    QColor colour = page->palette().color(QPalette::Shadow);
    colour.setAlphaF(0.4f);
    shadow->setColor(colour);
    // Four pixels down: the light comes from above.
    shadow->setOffset(0, 4);
    shadow->setBlurRadius(6);
    image->setGraphicsEffect(shadow);
    return image;
}

QIcon applicationIcon() {
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull() || icon.pixmap(50, 50).isNull()) {
        icon = QIcon(QStringLiteral(":/glimmora/icons/glimmora.svg"));
    }
    if (icon.pixmap(50, 50).isNull()) qFatal("The application icon is missing from the bundled resources");
    return icon;
}

QWidget* makeLine(QWidget* page, int width) {
    auto* line = new DividerView(page);
    line->setFixedWidth(width);
    return line;
}

namespace {

constexpr const char* kColourEmojiFamily = "Noto Color Emoji";

// Whether the code point at i starts an emoji drawn in colour: a pictograph beyond the
// basic planes, or any character asking for emoji presentation (U+FE0F after it).
bool startsEmoji(const QList<uint>& codePoints, qsizetype i) {
    const uint c = codePoints[i];
    if (c >= 0x1F000 && c <= 0x1FAFF) return true;
    return i + 1 < codePoints.size() && codePoints[i + 1] == 0xFE0F;
}

}  // namespace

QString emojiMarkup(const QString& text) {
    const QList<uint> codePoints = text.toUcs4();
    bool any = false;
    for (qsizetype i = 0; i < codePoints.size() && !any; ++i) any = startsEmoji(codePoints, i);
    if (!any || !QFontDatabase::hasFamily(QString::fromLatin1(kColourEmojiFamily))) return QString();
    // Fonts with a plain glyph for the arrows would otherwise win over the colour font.
    QString html;
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        const uint c = codePoints[i];
        if (startsEmoji(codePoints, i)) {
            QString emoji = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
            if (i + 1 < codePoints.size() && codePoints[i + 1] == 0xFE0F) {
                emoji += QChar(0xFE0F);
                ++i;
            }
            html += QStringLiteral("<span style=\"font-family:'%1'\">%2</span>")
                        .arg(QString::fromLatin1(kColourEmojiFamily), emoji);
        } else {
            html += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1).toHtmlEscaped();
        }
    }
    return html;
}

QString labelText(const QLabel* label) {
    const QVariant plain = label->property(kPlainTextProperty);
    return plain.isValid() ? plain.toString() : label->text();
}

QLabel* makeLabel(QWidget* page, const QString& text) {
    auto* label = new QLabel(page);
    setLabelText(label, text);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setFrameShape(QFrame::NoFrame);
    label->setAutoFillBackground(false);
    return label;
}

void setLabelText(QLabel* label, const QString& text) {
    label->setProperty(kPlainTextProperty, text);
    const QString markup = emojiMarkup(text);
    if (markup.isEmpty()) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    } else {
        label->setTextFormat(Qt::RichText);
        label->setText(markup);
    }
}

QLabel* makeTitleLabel(QWidget* page, const QString& text) {
    QLabel* label = makeLabel(page, text);
    QFont font = label->font();
    font.setPixelSize(18);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton* makeInvisibleButton(QWidget* page, qreal padding) {
    auto* button = new PaddingButton(page);
    button->setPadding(padding);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    auto* transparent = new QGraphicsOpacityEffect(button);
    transparent->setOpacity(0.0);
    button->setGraphicsEffect(transparent);
    button->setGeometry(0, 0, 0, 0);
    return button;
}

QPushButton* makePushButton(QWidget* page, const QString& title) {
    auto* button = new PaddingButton(title, page);
    if (!emojiMarkup(title).isEmpty()) {
        // A button draws plain text only: the colour font comes first, and the letters,
        // which it has none of, fall through to the usual font.
        const QFont plain = button->font();
        QFont font = plain;
        QStringList families{QString::fromLatin1(kColourEmojiFamily)};
        families += plain.families().isEmpty() ? QStringList{plain.family()} : plain.families();
        font.setFamilies(families);
        // The colour font's own space is far wider than the text's; spaces keep the
        // usual width.
        const qreal wide = QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
        const qreal usual = QFontMetricsF(plain).horizontalAdvance(QLatin1Char(' '));
        if (wide > usual) font.setWordSpacing(usual - wide);
        button->setFont(font);
    }
    // Room around the title, as the desktop's dialogs give their buttons.
    button->setPadding(8);
    button->setMinimumHeight(28);
    button->setAutoDefault(false);
    return button;
}

QSize fittedSize(QLabel* label, int maxWidth) {
    const QSize natural = label->sizeHint();
    if (natural.width() <= maxWidth) {
        label->setWordWrap(false);
        return natural;
    }
    label->setWordWrap(true);
    return {maxWidth, label->heightForWidth(maxWidth)};
}

void placeCentred(QWidget* widget, QSize size, int centreX, int top) {
    widget->setGeometry(centreX - size.width() / 2, top, size.width(), size.height());
}

ReturnKey::ReturnKey(QWidget* page, std::function<QAbstractButton*()> owner) : owner_(std::move(owner)) {
    ReturnKeyLatch::shared();  // watching releases from now on
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), page);
        // Only the page on show, in the active window, hears it.
        shortcut->setContext(Qt::WindowShortcut);
        // A held key must not run through the pages and their defaults.
        shortcut->setAutoRepeat(false);
        QObject::connect(shortcut, &QShortcut::activated, page, [this] { press(); });
    }
}

void ReturnKey::press() {
    QAbstractButton* owner = owner_ ? owner_() : nullptr;
    if (!owner || !owner->isEnabled()) return;
    // Once per press of the key, however long it is held.
    if (!ReturnKeyLatch::shared().take()) return;
    owner->click();
}

}  // namespace glimmora::ftue
