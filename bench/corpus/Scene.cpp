/*
 * Renders random pictures of desktop windows together with the text painted into them.
 * renderScene() picks size, scale, fonts and theme, then has a SceneBuilder draw one page; the
 * page methods carve the area into bars, side panels and content and pass those rectangles to the
 * methods that draw the parts. Many parts return the height they used, which places the next one.
 * Everything draws from one shared Rng, so an added, removed or reordered draw changes whatever is
 * chosen after it. Text reaches the truth list through PageComposer as it is painted.
 */
#include "bench/corpus/Scene.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <array>

#include "bench/corpus/PageComposer.h"
#include "bench/corpus/Theme.h"

namespace glimmora::corpus {
namespace {

// One lap of 20 images: four Light, three each of Dark, Code, Table and Mixed, two each of Small
// and HiDpi. Mixing the order keeps even a short corpus varied, as the first five entries are five
// different categories.
constexpr std::array<Category, 20> kCycle{
    Category::Light, Category::Dark,  Category::Code,  Category::Table, Category::Mixed,
    Category::Light, Category::Small, Category::Dark,  Category::HiDpi, Category::Code,
    Category::Table, Category::Light, Category::Mixed, Category::Small, Category::Dark,
    Category::Code,  Category::HiDpi, Category::Table, Category::Mixed, Category::Light};

const QColor kWhite(255, 255, 255);

// Reads the bytes as UTF-8, the same encoding record() writes when it stores text.
QString q(const std::string& s) { return QString::fromStdString(s); }

QColor mix(const QColor& a, const QColor& b, double towardsB) {
    // Adding 0.5 before the cast rounds to nearest, which holds because the blend is not negative.
    // From 40 towards 255 at 0.45: 40 + 96.75 + 0.5 = 137.25, stored as 137.
    const auto channel = [&](int x, int y) { return static_cast<int>(x + (y - x) * towardsB + 0.5); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

// Coloured text on a tint of the same colour (badges, callouts, links): the accent itself is
// too dark to read on a dark page, so dark themes use a lightened one.
QColor accentText(const QColor& accent, const Theme& t) { return t.isDark ? mix(accent, kWhite, 0.45) : accent.darker(115); }
// Blending from the window colour keeps the tint close to the page, so accentText() stands out on
// it; dark pages take twice the share of accent.
QColor accentTint(const QColor& accent, const Theme& t) { return mix(t.window, accent, t.isDark ? 0.28 : 0.14); }

// Families installed on every build machine (fonts-dejavu, fonts-liberation2, fonts-noto-mono).
struct Fonts {
    QString ui;
    QString body;
    QString mono;
    int base = 13;  // UI text size in px at scale 1
};

Fonts pickFonts(Rng& rng) {
    Fonts f;
    f.ui = rng.pick({"DejaVu Sans", "Liberation Sans"});
    // One page in four sets its prose in a serif face; otherwise prose and controls share a
    // family.
    f.body = rng.chance(0.25) ? QString(rng.pick({"DejaVu Serif", "Liberation Serif"})) : f.ui;
    f.mono = rng.pick({"DejaVu Sans Mono", "Liberation Mono", "Noto Mono"});
    f.base = rng.between(11, 16);
    return f;
}

qreal textHeight(const QFont& font) { return QFontMetricsF(font).height(); }
qreal textWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

// Composes whole windows out of the usual parts of desktop applications.
class SceneBuilder {
public:
    SceneBuilder(PageComposer& page, Fonts fonts) : p_(page), v_(page.words()), rng_(page.rng()), f_(fonts) {}

    // The floor of 10 px stops small deltas from giving unreadable text: base 11 with delta -3
    // would be 8 and becomes 10. On small bases, different deltas can therefore yield the same
    // size.
    QFont ui(int delta = 0, bool bold = false) const { return makeFont(f_.ui, std::max(10, f_.base + delta), bold); }
    QFont body(int delta = 0, bool bold = false) const { return makeFont(f_.body, std::max(10, f_.base + delta), bold); }
    QFont mono(int delta = 0) const { return makeFont(f_.mono, std::max(10, f_.base + delta)); }
    // Consumes a random draw although it is const, so two calls may differ in size. Fetch the font
    // once and use it for both measuring and painting.
    QFont footnote() const { return makeFont(f_.ui, rng_.between(10, 11)); }

    void window(const QRectF& r, const Theme& t);
    void codePage(const QRectF& r, const Theme& t);
    void tablePage(const QRectF& r, const Theme& t);
    void mixedPage(const QRectF& r, const Theme& t);
    void smallPage(const QRectF& r, const Theme& t);

private:
    qreal titleBar(const QRectF& r, const Theme& t);
    void toolbar(const QRectF& r, const Theme& t);
    void statusBar(const QRectF& r, const Theme& t);
    void sidebar(const QRectF& r, const Theme& t);
    qreal document(const QRectF& r, const Theme& t, int maxParagraphs);
    void inspector(const QRectF& r, const Theme& t);
    void footnoteAt(const QRectF& r, const Theme& t);
    qreal callout(const QRectF& r, const Theme& t);
    void menuBar(const QRectF& r);
    qreal codeBlock(const QRectF& r, const Theme& t, bool terminal);
    std::vector<Run> codeLine(const Theme& t, int& depth);
    std::vector<Run> terminalLine(const Theme& t);
    qreal table(const QRectF& r, const Theme& t);
    void banner(const QRectF& r);
    qreal buttonRow(QPointF at, qreal maxWidth, const Theme& t, int count, bool allAccent);
    void dialog(const QRectF& r, const Theme& t);
    void notification(const QRectF& r, const Theme& t);
    void list(const QRectF& r, const Theme& t);
    QString prose(int minSentences, int maxSentences, int minWords = 6, int maxWords = 16);

    // The composer, vocabulary and generator are borrowed, and rng_ is the very generator the
    // composer holds; they must outlive the builder. The fonts are a copy, fixed for the whole
    // page.
    PageComposer& p_;
    const Vocabulary& v_;
    Rng& rng_;
    Fonts f_;
};

// Joins between minSentences and maxSentences sentences with single spaces; the word bounds apply
// per sentence, not to the whole text.
QString SceneBuilder::prose(int minSentences, int maxSentences, int minWords, int maxWords) {
    QString text;
    const int count = rng_.between(minSentences, maxSentences);
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ' ';
        text += q(v_.sentence(rng_, minWords, maxWords));
    }
    return text;
}

// Returns its height so that the caller can stack the next bar below it.
qreal SceneBuilder::titleBar(const QRectF& r, const Theme& t) {
    p_.fill(r, t.surface);
    p_.hline(r.left(), r.right(), r.bottom() - 1, t.separator);
    const qreal cy = r.center().y();
    const std::array<QColor, 3> lights{QColor(0xff5f57), QColor(0xfebc2e), QColor(0x28c840)};
    for (std::size_t i = 0; i < lights.size(); ++i) {
        // A 12 px square with radius 6 is a circle. The three start 12, 32 and 52 px from the left
        // edge, so the last one ends at 64.
        p_.fill(QRectF(r.left() + 12 + 20 * static_cast<qreal>(i), cy - 6, 12, 12), lights[i], 6);
    }
    const QString title = q(v_.title(rng_, 1, 3)) + " - " + q(v_.appName(rng_));
    // Taking 100 px from both sides clears the circles and keeps the title centred on the whole
    // window rather than on the space beside them.
    p_.centred(r.adjusted(100, 0, -100, 0), title, ui(0, rng_.chance(0.5)), t.text);
    return r.height();
}

void SceneBuilder::toolbar(const QRectF& r, const Theme& t) {
    p_.fill(r, t.surface);
    p_.hline(r.left(), r.right(), r.bottom() - 1, t.separator);
    const qreal h = r.height() - 14;
    const qreal searchWidth = rng_.between(170, 230);
    // The 40 px cover both 12 px margins and a 16 px gap. In a 1440 px bar with a 200 px search
    // field, buttons may reach 12 + 1200 = 1212 and the field starts at 1228.
    buttonRow(QPointF(r.left() + 12, r.top() + 7), r.width() - searchWidth - 40, t, rng_.between(2, 5), false);
    const QRectF search(r.right() - searchWidth - 12, r.top() + 7, searchWidth, h);
    p_.fill(search, t.window, h / 2);
    p_.outline(search, t.separator, h / 2);
    const QString placeholder = rng_.chance(0.6) ? QString("Search") : "Search " + q(v_.uiLabel(rng_));
    const QFont font = ui(-1);
    // Half the text height above the field's centre gives the top edge that line() expects.
    p_.line(QPointF(search.left() + 12, search.center().y() - textHeight(font) / 2), search.width() - 24, placeholder,
            font, t.secondary);
}

// Draws up to `count` buttons from left to right and returns the row height, even when the first
// label is already too wide and nothing is painted.
qreal SceneBuilder::buttonRow(QPointF at, qreal maxWidth, const Theme& t, int count, bool allAccent) {
    const QFont font = ui(-1, rng_.chance(0.5));
    const qreal h = textHeight(font) + rng_.between(10, 16);
    qreal x = at.x();
    for (int i = 0; i < count; ++i) {
        const QString label = q(v_.uiLabel(rng_));
        // Repeats the width formula of PageComposer::button(), because the fit has to be known
        // before painting. A 60 px label at height 30 takes 60 + 2 * 18 = 96. If the two formulas
        // drift apart, rows can run past maxWidth.
        const qreal width = textWidth(font, label) + 2 * h * 0.6;
        if (x + width - at.x() > maxWidth) break;
        // With allAccent the short circuit skips the random draw, so the flag also shifts the
        // choices made after it.
        if (allAccent || rng_.chance(0.35)) {
            x += p_.button(QPointF(x, at.y()), h, label, font, accentColour(rng_), kWhite);
        } else {
            x += p_.button(QPointF(x, at.y()), h, label, font, t.window, t.text, t.separator);
        }
        x += rng_.between(6, 14);
    }
    return h;
}

void SceneBuilder::statusBar(const QRectF& r, const Theme& t) {
    p_.fill(r, t.surface);
    p_.hline(r.left(), r.right(), r.top(), t.separator);
    const QFont font = ui(-2);
    const qreal top = r.center().y() - textHeight(font) / 2;
    const QString left = QString::number(rng_.between(2, 900)) + " items, " + q(v_.fileSize(rng_)) + " available";
    p_.line(QPointF(r.left() + 12, top), r.width() / 2 - 24, left, font, t.secondary);
    const QString right = "Last synced " + q(v_.date(rng_)) + " at " + q(v_.time(rng_));
    // Both texts get half the bar less 24 px, which keeps them apart in the middle. A longer
    // right-hand text is cut by line() from its end and then no longer touches the right margin.
    const qreal width = std::min(textWidth(font, right), r.width() / 2 - 24);
    // The extra pixel is slack, so a text given its own measured width does not fail the fit test
    // through rounding.
    p_.line(QPointF(r.right() - 12 - width, top), width + 1, right, font, t.secondary);
}

void SceneBuilder::sidebar(const QRectF& r, const Theme& t) {
    p_.fill(r, t.sidebar);
    p_.painter().setPen(QPen(t.separator, 1));
    // Half a pixel inside the edge, the 1 px stroke fills the last pixel column of the sidebar.
    p_.painter().drawLine(QPointF(r.right() - 0.5, r.top()), QPointF(r.right() - 0.5, r.bottom()));
    const QFont header = ui(-3, true);
    const QFont item = ui(0);
    const qreal rowHeight = textHeight(item) + rng_.between(8, 14);
    // Matched against `row`, which counts across sections, so at most one entry is highlighted and
    // the first one is not. When fewer rows fit than this index, no entry is selected.
    const int selectedAt = rng_.between(1, 6);
    int row = 0;
    qreal y = r.top() + 14;
    // Header and gaps add to y in each pass, so the loop ends even if no item fits below a header.
    while (y + rowHeight < r.bottom() - 10) {
        p_.line(QPointF(r.left() + 14, y), r.width() - 28, q(v_.sectionHeader(rng_)), header, t.secondary);
        y += textHeight(header) + 8;
        const int items = rng_.between(3, 7);
        for (int i = 0; i < items && y + rowHeight < r.bottom() - 10; ++i, ++row) {
            const double roll = rng_.unit();
            // Half the entries are interface labels, three in ten are titles and the remaining
            // fifth are names of people.
            const QString label = roll < 0.5   ? q(v_.uiLabel(rng_))
                                  : roll < 0.8 ? q(v_.title(rng_, 1, 2))
                                               : q(v_.personName(rng_));
            const qreal textTop = y + (rowHeight - textHeight(item)) / 2;
            if (row == selectedAt) {
                p_.fill(QRectF(r.left() + 6, y, r.width() - 12, rowHeight), t.selection, 5);
                p_.line(QPointF(r.left() + 16, textTop), r.width() - 32, label, item, kWhite);
            } else {
                p_.line(QPointF(r.left() + 16, textTop), r.width() - 32, label, item, t.text);
            }
            y += rowHeight;
        }
        y += 10;
    }
}

// Lays out a heading, an optional byline and then paragraphs with occasional bullets, links and
// callouts. Returns 0 when the heading does not fit. The returned height includes the gap after
// the last part, so it can exceed r.height(); callers have to compare before using the space
// below.
qreal SceneBuilder::document(const QRectF& r, const Theme& t, int maxParagraphs) {
    qreal y = r.top();
    const QFont heading = body(rng_.between(6, 12), true);
    if (y + textHeight(heading) > r.bottom()) return 0;
    p_.line(QPointF(r.left(), y), r.width(), q(v_.title(rng_, 2, 5)), heading, t.text);
    y += textHeight(heading) + 6;
    const QFont meta = ui(-1);
    if (rng_.chance(0.7) && y + textHeight(meta) < r.bottom()) {
        const QString by = rng_.chance(0.5) ? q(v_.personName(rng_)) + ", " + q(v_.date(rng_))
                                            : "Updated " + q(v_.date(rng_)) + " at " + q(v_.time(rng_));
        p_.line(QPointF(r.left(), y), r.width(), by, meta, t.secondary);
        y += textHeight(meta);
    }
    y += 14;
    const QFont text = body(0);
    // A limit of 8 gives 4 to 8 paragraphs and 3 gives 1 to 3; max() keeps a limit of 1 from
    // starting the range at 0.
    const int paragraphs = rng_.between(std::max(1, maxParagraphs / 2), maxParagraphs);
    for (int i = 0; i < paragraphs && y < r.bottom(); ++i) {
        // Not before the first paragraph, so a list does not directly follow the heading.
        if (i > 0 && rng_.chance(0.3)) {
            // A bulleted list between paragraphs.
            const int items = rng_.between(2, 5);
            for (int k = 0; k < items && y + textHeight(text) < r.bottom(); ++k) {
                // A 5 px square with radius 2.5 makes a round bullet, set near the middle of the
                // text line; the text starts at 20 px to clear it.
                p_.fill(QRectF(r.left() + 6, y + textHeight(text) / 2 - 2, 5, 5), t.text, 2.5);
                p_.line(QPointF(r.left() + 20, y), r.width() - 20, q(v_.sentence(rng_, 3, 8)), text, t.text);
                y += textHeight(text) * 1.4;
            }
            y += 10;
        }
        // The paragraph receives what is left of the area and drops the lines that do not fit, so
        // a nearly full page simply ends in mid-text.
        y += p_.paragraph(QRectF(r.left(), y, r.width(), r.bottom() - y), prose(2, 5), text, t.text) + 12;
        if (rng_.chance(0.2) && y + 3 * textHeight(text) < r.bottom()) {
            const QString link = rng_.chance(0.5) ? "Learn more about " + q(v_.title(rng_, 1, 3)) : q(v_.uiLabel(rng_)) + " settings";
            p_.line(QPointF(r.left(), y), r.width(), link, text, accentText(accentColour(rng_), t));
            y += textHeight(text) + 12;
        } else if (rng_.chance(0.2) && y + 4 * textHeight(text) < r.bottom()) {
            y += callout(QRectF(r.left(), y, r.width(), r.bottom() - y), t) + 14;
        }
    }
    return y - r.top();
}

// A side panel of label and value pairs, filled from the top in the fixed order of `keys` until
// the next pair would not fit.
void SceneBuilder::inspector(const QRectF& r, const Theme& t) {
    p_.fill(r, t.sidebar);
    const QFont label = ui(-2);
    const QFont value = ui(-1, rng_.chance(0.3));
    qreal y = r.top() + 16;
    p_.line(QPointF(r.left() + 14, y), r.width() - 28, rng_.pick({"Info", "Details", "Properties"}), ui(1, true), t.text);
    y += textHeight(ui(1, true)) + 12;
    const std::array<const char*, 8> keys{"Created", "Modified", "Size", "Owner", "Kind", "Status", "Location", "Tags"};
    for (const char* key : keys) {
        // Tests label and value together, so a label is not left at the bottom without its value.
        if (y + textHeight(label) + textHeight(value) > r.bottom() - 12) break;
        p_.line(QPointF(r.left() + 14, y), r.width() - 28, key, label, t.secondary);
        y += textHeight(label) + 2;
        QString shown;
        const QString k(key);
        // The value is chosen to suit its label; Kind, Location and Tags have no generator of
        // their own here and take a short title.
        if (k == "Created" || k == "Modified") shown = q(v_.date(rng_));
        else if (k == "Size") shown = q(v_.fileSize(rng_));
        else if (k == "Owner") shown = q(v_.personName(rng_));
        else if (k == "Status") shown = q(v_.status(rng_));
        else shown = q(v_.title(rng_, 1, 2));
        p_.line(QPointF(r.left() + 14, y), r.width() - 28, shown, value, t.text);
        y += textHeight(value) + 10;
    }
}

// Draws a tinted box with an accent stripe and returns its height, which r.height() caps.
qreal SceneBuilder::callout(const QRectF& r, const Theme& t) {
    const QColor accent = accentColour(rng_);
    const QFont font = body(-1);
    // Room for one or two lines at the default spacing of paragraph(). With a text height of 15,
    // two lines give 15 * 1.35 * 2 + 20 = 60.5.
    const qreal h = std::min(r.height(), textHeight(font) * 1.35 * rng_.between(1, 2) + 20);
    p_.fill(QRectF(r.left(), r.top(), r.width(), h), accentTint(accent, t), 6);
    // Painted after the tint so the square stripe covers its rounded left corners.
    p_.fill(QRectF(r.left(), r.top(), 4, h), accent);
    // One choice in four adds no label. The prose may be longer than the box: paragraph() stops at
    // the bottom, and the lines left out are not recorded either.
    const QString text = QString(rng_.pick({"Note: ", "Tip: ", "Warning: ", ""})) + prose(1, 2, 6, 14);
    p_.paragraph(QRectF(r.left() + 16, r.top() + 10, r.width() - 32, h - 16), text, font, accentText(accent, t));
    return h;
}

// Takes no theme: the bar belongs to the desktop behind the windows and stays light whatever their
// themes are.
void SceneBuilder::menuBar(const QRectF& r) {
    p_.fill(r, QColor(236, 236, 238));
    const QFont bold = ui(-1, true);
    const QFont font = ui(-1);
    const qreal top = r.center().y() - textHeight(font) / 2;
    qreal x = r.left() + 16;
    const QString app = q(v_.appName(rng_));
    p_.line(QPointF(x, top), 200, app, bold, QColor(20, 20, 20));
    // Advances by the measured width of the bold font the name was painted with; measuring with
    // the regular one would pull the menus too close.
    x += textWidth(bold, app) + 22;
    for (const char* item : {"File", "Edit", "View", "Window", "Help"}) {
        p_.line(QPointF(x, top), 100, item, font, QColor(20, 20, 20));
        x += textWidth(font, item) + 20;
    }
    // Both spaces are painted, but record() stores a single one.
    const QString clock = q(v_.date(rng_)) + "  " + q(v_.time(rng_));
    const qreal width = textWidth(font, clock);
    p_.line(QPointF(r.right() - 16 - width, top), width + 1, clock, font, QColor(20, 20, 20));
}

// Places one sentence on the bottom edge of `r`. Does nothing when less than a line of height is
// left, which lets callers pass whatever space remains, even a negative height.
void SceneBuilder::footnoteAt(const QRectF& r, const Theme& t) {
    const QFont font = footnote();
    const qreal h = textHeight(font);
    if (r.height() < h) return;
    p_.line(QPointF(r.left(), r.bottom() - h), r.width(), q(v_.sentence(rng_, 5, 14)), font, t.secondary);
}

// Produces one line of made-up code as coloured runs. `depth` is the nesting level carried from
// line to line by the caller: opening lines raise it and closing braces lower it, so a block reads
// as properly nested code.
std::vector<Run> SceneBuilder::codeLine(const Theme& t, int& depth) {
    const auto id = [&] { return q(v_.identifier(rng_)); };
    const auto num = [&] { return QString::number(rng_.between(2, 999)); };
    // Taken before `depth` changes, so a line that opens a block is indented at the outer level.
    const QString pad(depth * 4, ' ');
    int kind = rng_.between(0, 9);
    // Outside a function just three kinds make sense: import keeps its one chance in ten, and the
    // rest splits into functions (63 % overall) and comments (27 %). Statements such as return
    // thus stay inside functions.
    if (depth == 0 && kind != 7) kind = rng_.chance(0.7) ? 0 : 4;
    // At level 3 a line that would open another block closes one instead, which bounds `depth` at
    // 3 and the indent at 12 spaces.
    if (depth >= 3 && (kind == 0 || kind == 2)) kind = 8;
    switch (kind) {
    case 0: {
        const QString keyword = rng_.pick({"function ", "async function ", "export function "});
        depth += 1;
        return {{pad, t.text}, {keyword, t.keyword}, {id() + "(" + id() + ", " + id() + ") {", t.text}};
    }
    case 1:
        return {{pad, t.text}, {rng_.pick({"const ", "let ", "var "}), t.keyword},
                {id() + " = " + id() + "." + id() + "(", t.text}, {num(), t.literal}, {");", t.text}};
    case 2:
        depth += 1;
        return {{pad, t.text}, {"if ", t.keyword}, {"(" + id() + " > ", t.text}, {num(), t.literal}, {") {", t.text}};
    case 3:
        return {{pad, t.text}, {"return ", t.keyword}, {id() + " + " + num() + ";", t.text}};
    case 4: {
        QString comment = q(v_.sentence(rng_, 3, 9));
        // Drops the sentence's last character, so the comment does not carry its end mark.
        comment.chop(1);
        return {{pad, t.text}, {"// " + comment, t.comment}};
    }
    case 5:
        return {{pad, t.text}, {id() + "." + id() + "(", t.text},
                {"\"" + q(v_.word(rng_)) + " " + q(v_.word(rng_)) + "\"", t.literal}, {");", t.text}};
    case 6:
        return {{pad, t.text}, {"await ", t.keyword}, {id() + "(" + id() + ", ", t.text}, {num(), t.literal}, {");", t.text}};
    case 7:
        if (depth == 0) {
            QString name = q(v_.identifier(rng_));
            name[0] = name[0].toUpper();
            return {{"import ", t.keyword}, {"{ " + name + " } ", t.text}, {"from ", t.keyword},
                    {"\"./" + q(v_.word(rng_)) + "\";", t.literal}};
        }
        // Inside a function an import would be out of place, so this kind becomes one more closing
        // brace.
        [[fallthrough]];
    default:
        if (depth == 0) return {{"", t.text}};
        // Lowered before the indent is built, so the brace lines up with the line that opened the
        // block: from level 2 it goes to level 1 and gets 4 spaces.
        depth -= 1;
        return {{QString(depth * 4, ' ') + "}", t.text}};
    }
}

std::vector<Run> SceneBuilder::terminalLine(const Theme& t) {
    // Drawn ahead of the switch, so it uses up random draws even for the line kinds that show no
    // user.
    const QString user = q(v_.word(rng_)).left(8);
    switch (rng_.between(0, 4)) {
    case 0:
        return {{user + "@" + q(v_.appName(rng_)).toLower() + " ~/" + q(v_.word(rng_)) + " $ ", t.literal},
                {"git commit -m \"" + q(v_.sentence(rng_, 3, 7)).chopped(1) + "\"", t.text}};
    case 1:
        return {{"-rw-r--r--  1 " + user + "  staff  " + QString::number(rng_.between(100, 99999)) + "  " +
                     q(v_.date(rng_)) + "  " + q(v_.word(rng_)) + ".txt",
                 t.text}};
    case 2:
        // The range spans exactly the six-digit hexadecimal numbers, so the id needs no zero
        // padding.
        return {{"[main " + QString::number(rng_.between(0x100000, 0xffffff), 16) + "] " +
                     q(v_.sentence(rng_, 3, 7)).chopped(1),
                 t.text}};
    case 3:
        // The ranges meet at 400, so the passed count cannot exceed the total.
        return {{"Tests passed: " + QString::number(rng_.between(10, 400)) + " of " +
                     QString::number(rng_.between(400, 900)) + " in " + q(v_.number(rng_)) + " seconds",
                 t.comment}};
    default:
        return {{user + "@" + q(v_.appName(rng_)).toLower() + " $ ", t.literal},
                {rng_.pick({"make test", "ls -la", "cat notes.txt", "npm run build", "cargo check"}), t.text}};
    }
}

// Fills the whole of `r` with code or terminal lines and returns its full height, however many
// lines fitted.
qreal SceneBuilder::codeBlock(const QRectF& r, const Theme& t, bool terminal) {
    // On dark themes the block shares the window colour and has no outline, so it stands out just
    // when the page around it uses another colour. Light blocks take the stripe colour and a
    // border.
    const QColor background = t.isDark ? t.window : t.stripe;
    p_.fill(r, background, 6);
    if (!t.isDark) p_.outline(r, t.separator, 6);
    QFont font = mono(rng_.between(-1, 1));
    if (terminal && rng_.chance(0.5)) {
        // Terminals often draw crisp, unsmoothed glyphs, close to the bitmap fonts they once had.
        font.setStyleStrategy(QFont::NoAntialias);
        font.setHintingPreference(QFont::PreferFullHinting);
    }
    const qreal step = textHeight(font) * rng_.pick({1.2, 1.35, 1.5});
    // Terminals are not numbered, and the short circuit spares them the random draw.
    const bool numbered = !terminal && rng_.chance(0.4);
    // Lives outside the loop because codeLine() updates it; resetting it per line would lose the
    // nesting.
    int depth = 0;
    int number = rng_.between(1, 200);
    qreal y = r.top() + 12;
    while (y + textHeight(font) < r.bottom() - 10) {
        std::vector<Run> pieces = terminal ? terminalLine(t) : codeLine(t, depth);
        if (numbered) {
            // Padding to three places keeps the code aligned in the monospaced font: 7 becomes two
            // spaces, the digit and two more spaces. The number is painted as a run, so it also
            // becomes part of the recorded line.
            pieces.insert(pieces.begin(), Run{QString::number(number).rightJustified(3, ' ') + "  ", t.comment});
        }
        // Runs beyond the right edge are dropped whole, and the recorded line ends where the
        // painted one does.
        p_.runs(QPointF(r.left() + 14, y), r.width() - 28, pieces, font);
        ++number;
        y += step;
    }
    return r.height();
}

// Draws a header and as many complete rows as fit, then returns their total height. Columns are
// chosen first, then widths and fonts, since drawRow() relies on all of them.
qreal SceneBuilder::table(const QRectF& r, const Theme& t) {
    enum Column { Name, Date, Size, Kind, Status, Amount, Owner, Count };
    std::vector<Column> columns{Name};
    std::vector<Column> pool{Date, Size, Kind, Status, Amount, Owner, Count};
    const int extra = rng_.between(3, 5);
    for (int i = 0; i < extra; ++i) {
        const auto at = static_cast<std::size_t>(rng_.between(0, static_cast<int>(pool.size()) - 1));
        columns.push_back(pool[at]);
        // Removing the choice prevents a repeated column. At most five of seven are taken, so the
        // pool does not run empty; with Name in front a table has four to six columns.
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
    }
    const auto weight = [](Column c) { return c == Name ? 3.0 : (c == Date || c == Owner) ? 2.0 : 1.3; };
    double total = 0;
    for (Column c : columns) total += weight(c);
    std::vector<qreal> widths;
    // Shares of the full width. Name, Date, Size and Kind weigh 3 + 2 + 1.3 + 1.3 = 7.6, so on
    // 1000 px Name gets about 395 and Date about 263.
    for (Column c : columns) widths.push_back(r.width() * weight(c) / total);

    const QFont headerFont = ui(-1, true);
    const QFont cellFont = ui(rng_.between(-2, 0));
    const qreal rowHeight = textHeight(cellFont) + rng_.between(8, 14);
    const auto header = [](Column c) -> QString {
        switch (c) {
        case Name: return "Name";
        case Date: return "Date Modified";
        case Size: return "Size";
        case Kind: return "Kind";
        case Status: return "Status";
        case Amount: return "Amount";
        case Owner: return "Owner";
        default: return "Count";
        }
    };
    // Makes a new random value on each call, so a cell's text has to be fetched once and kept for
    // both measuring and painting.
    const auto cell = [&](Column c) -> QString {
        switch (c) {
        case Name: return q(v_.title(rng_, 1, 3));
        case Date: return q(v_.date(rng_));
        case Size: return q(v_.fileSize(rng_));
        case Kind: return rng_.pick({"Document", "Image", "Folder", "Spreadsheet", "Archive", "Movie", "Presentation"});
        case Status: return q(v_.status(rng_));
        case Amount: return q(v_.amount(rng_));
        case Owner: return q(v_.personName(rng_));
        default: return q(v_.number(rng_));
        }
    };
    // Decided once per table, so its status cells share one style.
    const bool pills = rng_.chance(0.6);
    // Paints the cells directly instead of through line(), because line() would record them one by
    // one, whereas a table row is meant to be a single entry in the truth.
    const auto drawRow = [&](qreal y, const QFont& font, const QColor& colour, bool isHeader) {
        const QFontMetricsF metrics(font);
        qreal x = r.left();
        QStringList shown;
        p_.painter().setFont(font);
        p_.painter().setPen(colour);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            QString text = isHeader ? header(columns[i]) : cell(columns[i]);
            // Cut at a word boundary so the cell never spills into the next column.
            while (!text.isEmpty() && metrics.horizontalAdvance(text) > widths[i] - 16) {
                const auto space = text.lastIndexOf(' ');
                // "Annual Budget Report" shrinks to "Annual Budget", then "Annual"; if that is
                // still too wide there is no space left to cut at and the cell stays blank.
                text = space > 0 ? text.left(space) : QString();
            }
            if (!text.isEmpty()) {
                const qreal top = y + (rowHeight - metrics.height()) / 2;
                if (!isHeader && columns[i] == Status && pills) {
                    // A badge: coloured text on a tint of the same colour.
                    const QColor accent = accentColour(rng_);
                    p_.fill(QRectF(x + 4, top - 1, metrics.horizontalAdvance(text) + 12, metrics.height() + 2),
                            accentTint(accent, t), metrics.height() / 2);
                    p_.painter().setFont(font);
                    // fill() leaves the painter without a pen, so the text colour has to be set
                    // after the badge is painted.
                    p_.painter().setPen(accentText(accent, t));
                } else {
                    // An earlier badge in this row may have left its accent colour in the pen.
                    p_.painter().setPen(colour);
                }
                p_.painter().drawText(QPointF(x + 10, top + metrics.ascent()), text);
                shown << text;
            }
            x += widths[i];
        }
        // Holds just the texts that were painted, after trimming; record() reduces the double
        // spaces to single ones and ignores a row with no text.
        p_.record(shown.join("  "));
    };

    qreal y = r.top();
    p_.fill(QRectF(r.left(), y, r.width(), rowHeight), t.surface);
    drawRow(y, headerFont, t.text, true);
    y += rowHeight;
    p_.hline(r.left(), r.right(), y - 1, t.separator);
    // Requires the full row height, so no row is cut at the bottom. The header above is drawn
    // without this test.
    for (int row = 0; y + rowHeight <= r.bottom(); ++row) {
        // The stripe goes down before the row's text, which it would otherwise cover.
        if (row % 2 == 1) p_.fill(QRectF(r.left(), y, r.width(), rowHeight), t.stripe);
        drawRow(y, cellFont, t.text, false);
        y += rowHeight;
    }
    return y - r.top();
}

void SceneBuilder::banner(const QRectF& r) {
    p_.fill(r, accentColour(rng_), rng_.chance(0.5) ? 6 : 0);
    const QFont font = ui(0, rng_.chance(0.6));
    const double roll = rng_.unit();
    const QString text = roll < 0.4   ? "Your trial ends on " + q(v_.date(rng_)) + ". Upgrade to keep your " + q(v_.word(rng_)) + "."
                         : roll < 0.7 ? q(v_.sentence(rng_, 5, 10))
                                      : "Backup completed " + q(v_.date(rng_)) + " at " + q(v_.time(rng_));
    // The accent fill carries white text in both light and dark themes; words beyond the 16 px
    // margins are dropped.
    p_.line(QPointF(r.left() + 16, r.center().y() - textHeight(font) / 2), r.width() - 32, text, font, kWhite);
}

// Lays out the question and prose from the top and the buttons from the bottom right corner, with
// the prose limited to the space between.
void SceneBuilder::dialog(const QRectF& r, const Theme& t) {
    const QFont title = ui(1, true);
    qreal y = r.top() + 20;
    p_.line(QPointF(r.left() + 24, y), r.width() - 48, q(v_.sentence(rng_, 3, 7)).chopped(1) + "?", title, t.text);
    y += textHeight(title) + 12;
    const QFont font = ui(-1);
    const QFont buttons = ui(-1);
    const qreal buttonHeight = textHeight(buttons) + 12;
    // Ends the prose 6 px above the buttons, whose top edge is at r.bottom() - buttonHeight - 18.
    const qreal bottom = r.bottom() - buttonHeight - 24;
    y += p_.paragraph(QRectF(r.left() + 24, y, r.width() - 48, bottom - y), prose(1, 3, 5, 12), font, t.text);
    const QString cancel = rng_.pick({"Cancel", "Not Now", "Later", "Don't Save"});
    const QString confirm = q(v_.uiLabel(rng_));
    // The buttons are placed from the right, so their widths are needed before they are painted;
    // the formula has to match PageComposer::button().
    const qreal confirmWidth = textWidth(buttons, confirm) + 2 * buttonHeight * 0.6;
    const qreal cancelWidth = textWidth(buttons, cancel) + 2 * buttonHeight * 0.6;
    qreal x = r.right() - 24 - confirmWidth;
    p_.button(QPointF(x, r.bottom() - buttonHeight - 18), buttonHeight, confirm, buttons, accentColour(rng_), kWhite);
    x -= cancelWidth + 10;
    // On a narrow dialog the second button is left out rather than pushed over the left margin.
    if (x > r.left() + 24) {
        p_.button(QPointF(x, r.bottom() - buttonHeight - 18), buttonHeight, cancel, buttons, t.surface, t.text, t.separator);
    }
}

void SceneBuilder::notification(const QRectF& r, const Theme& t) {
    // The inset leaves a 14 px frame of window colour around the rounded card.
    const QRectF card = r.adjusted(14, 14, -14, -14);
    p_.fill(card, t.surface, 12);
    const QFont small = ui(-2);
    qreal y = card.top() + 14;
    // Upper-cased before painting, so the recorded text has the same case as the picture.
    const QString app = q(v_.appName(rng_)).toUpper();
    p_.line(QPointF(card.left() + 16, y), card.width() / 2, app, small, t.secondary);
    const QString when = rng_.chance(0.5) ? q(v_.time(rng_)) : q(v_.date(rng_));
    const qreal whenWidth = textWidth(small, when);
    p_.line(QPointF(card.right() - 16 - whenWidth, y), whenWidth + 1, when, small, t.secondary);
    y += textHeight(small) + 10;
    const QFont title = ui(0, true);
    p_.line(QPointF(card.left() + 16, y), card.width() - 32, q(v_.title(rng_, 2, 5)), title, t.text);
    y += textHeight(title) + 6;
    // The prose gets the height left above a 12 px bottom margin, so a low card shows fewer lines,
    // or none.
    p_.paragraph(QRectF(card.left() + 16, y, card.width() - 32, card.bottom() - 12 - y), prose(1, 3), ui(-1), t.text);
}

void SceneBuilder::list(const QRectF& r, const Theme& t) {
    const QFont name = ui(0);
    const QFont detail = ui(-2);
    const qreal rowHeight = textHeight(name) + textHeight(detail) + 16;
    qreal y = r.top() + 8;
    // Draws complete two-line rows until the next one would cross the bottom edge.
    for (int row = 0; y + rowHeight <= r.bottom(); ++row) {
        if (row % 2 == 1) p_.fill(QRectF(r.left(), y, r.width(), rowHeight), t.stripe);
        // Capping the name at 65 % leaves room for the date: on 600 px the name ends by 16 + 390 =
        // 406, with 178 px up to the right margin.
        p_.line(QPointF(r.left() + 16, y + 6), r.width() * 0.65, q(v_.title(rng_, 1, 4)), name, t.text);
        const QString when = q(v_.date(rng_));
        const qreal whenWidth = textWidth(detail, when);
        p_.line(QPointF(r.right() - 16 - whenWidth, y + 8), whenWidth + 1, when, detail, t.secondary);
        p_.line(QPointF(r.left() + 16, y + 8 + textHeight(name)), r.width() - 32, q(v_.sentence(rng_, 4, 10)), detail,
                t.secondary);
        y += rowHeight;
    }
}

// Draws an application window by shrinking a free area: title bar and toolbar move `top`, the
// status bar moves `bottom`, then the side panels move `left` and `right`. The panels have to come
// after the bars because they span the height that remains.
void SceneBuilder::window(const QRectF& r, const Theme& t) {
    p_.fill(r, t.window);
    qreal top = r.top() + titleBar(QRectF(r.left(), r.top(), r.width(), rng_.between(28, 38)), t);
    if (rng_.chance(0.7)) {
        const qreal h = rng_.between(40, 50);
        toolbar(QRectF(r.left(), top, r.width(), h), t);
        top += h;
    }
    qreal bottom = r.bottom();
    if (rng_.chance(0.5)) {
        statusBar(QRectF(r.left(), bottom - 26, r.width(), 26), t);
        bottom -= 26;
    }
    qreal left = r.left();
    if (rng_.chance(0.75)) {
        const qreal w = rng_.between(180, 260);
        sidebar(QRectF(left, top, w, bottom - top), t);
        left += w;
    }
    qreal right = r.right();
    // Just for wide windows; the half-width ones of mixedPage() stay below the limit and do not
    // spend the random draw either.
    if (r.width() > 1000 && rng_.chance(0.35)) {
        const qreal w = rng_.between(220, 280);
        inspector(QRectF(right - w, top, w, bottom - top), t);
        right -= w;
    }
    const qreal margin = rng_.between(24, 48);
    // Caps the column so prose keeps a readable line length. With a 200 px sidebar and margins of
    // 40, a 1440 px window would leave 1160, and the cap brings that down to 960 or less.
    const QRectF content(left + margin, top + margin * 0.75, std::min<qreal>(right - left - 2 * margin, rng_.between(620, 960)),
                         bottom - top - margin * 1.5);
    const bool note = rng_.chance(0.6);
    const qreal used = document(note ? content.adjusted(0, 0, 0, -30) : content, t, 8);
    // The document was given 30 px less than the content. Its result may overshoot, so the
    // footnote is drawn just when that strip stayed free: with 700 px of content, when less than
    // 670 were used.
    if (note && used < content.height() - 30) footnoteAt(content, t);
}

void SceneBuilder::codePage(const QRectF& r, const Theme& t) {
    p_.fill(r, t.window);
    const qreal top = r.top() + titleBar(QRectF(r.left(), r.top(), r.width(), rng_.between(28, 38)), t);
    qreal left = r.left();
    if (rng_.chance(0.5)) {
        const qreal w = rng_.between(180, 240);
        sidebar(QRectF(left, top, w, r.bottom() - top), t);
        left += w;
    }
    const qreal margin = rng_.between(24, 40);
    const QRectF content(left + margin, top + margin, std::min<qreal>(r.right() - left - 2 * margin, rng_.pick({760.0, 880.0, 1000.0})),
                         r.bottom() - top - 2 * margin);
    qreal y = content.top();
    // The introduction gets one paragraph and at most 30 % of the height, which leaves the larger
    // part for the code block.
    y += document(QRectF(content.left(), y, content.width(), content.height() * 0.3), t, 1);
    // A code block mostly of the opposite polarity: the case a whole-page inversion gets wrong.
    const Theme code = rng_.chance(0.75) ? t.opposite(rng_) : t;
    // Takes 55 to 75 % of what the introduction left: with 600 px remaining and a draw of 60, the
    // block is 360 high. Dividing by 100.0 keeps the fraction that integer division would lose.
    const qreal blockHeight = (content.bottom() - y) * (rng_.between(55, 75) / 100.0);
    y += codeBlock(QRectF(content.left(), y, content.width(), blockHeight), code, rng_.chance(0.2)) + 18;
    if (content.bottom() - y > 60) {
        // Holds back 30 px for the footnote, which then sits at the bottom of whatever space the
        // prose left.
        y += p_.paragraph(QRectF(content.left(), y, content.width(), content.bottom() - y - 30), prose(1, 3), body(0), t.text);
        footnoteAt(QRectF(content.left(), y, content.width(), content.bottom() - y), t);
    }
}

void SceneBuilder::tablePage(const QRectF& r, const Theme& t) {
    p_.fill(r, t.window);
    qreal top = r.top() + titleBar(QRectF(r.left(), r.top(), r.width(), rng_.between(28, 38)), t);
    if (rng_.chance(0.6)) {
        const qreal h = rng_.between(40, 50);
        toolbar(QRectF(r.left(), top, r.width(), h), t);
        top += h;
    }
    qreal left = r.left();
    if (rng_.chance(0.4)) {
        const qreal w = rng_.between(180, 240);
        sidebar(QRectF(left, top, w, r.bottom() - top), t);
        left += w;
    }
    const qreal margin = rng_.between(16, 32);
    const QRectF content(left + margin, top + margin, r.right() - left - 2 * margin, r.bottom() - top - 2 * margin);
    const QFont heading = ui(rng_.between(4, 8), true);
    p_.line(content.topLeft(), content.width(), q(v_.title(rng_, 1, 3)), heading, t.text);
    const QFont meta = ui(-1);
    const qreal y = content.top() + textHeight(heading) + 4;
    // The count is invented and has no link to the number of rows table() draws.
    p_.line(QPointF(content.left(), y), content.width(),
            QString::number(rng_.between(12, 4000)) + " items, updated " + q(v_.date(rng_)), meta, t.secondary);
    const qreal tableTop = y + textHeight(meta) + 14;
    // Keeps 28 px free below the table. As it stops at a full row, the real gap is often larger,
    // so the footnote's area starts at the height the table reports.
    const qreal used = table(QRectF(content.left(), tableTop, content.width(), content.bottom() - tableTop - 28), t);
    footnoteAt(QRectF(content.left(), tableTop + used, content.width(), content.bottom() - tableTop - used), t);
}

void SceneBuilder::mixedPage(const QRectF& r, const Theme& t) {
    if (rng_.chance(0.35)) {
        // Two windows side by side on a desktop, each in its own theme.
        p_.fill(r, mix(QColor(40, 70, 110), QColor(120, 90, 140), rng_.unit()));
        const qreal barHeight = 26;
        menuBar(QRectF(r.left(), r.top(), r.width(), barHeight));
        const qreal gap = rng_.between(12, 28);
        // Three gaps: left, middle and right. With 1440 px and gaps of 20, each window is 690
        // wide.
        const qreal width = (r.width() - 3 * gap) / 2;
        const qreal top = r.top() + barHeight + gap;
        window(QRectF(r.left() + gap, top, width, r.bottom() - top - gap), t);
        const Theme other = rng_.chance(0.6) ? t.opposite(rng_) : Theme::random(rng_, 0.5);
        // The second window is shifted down by up to 40 px and made 40 px shorter, so its bottom
        // edge does not drop below that of the first.
        window(QRectF(r.left() + 2 * gap + width, top + rng_.between(0, 40), width, r.bottom() - top - gap - 40), other);
        return;
    }
    p_.fill(r, t.window);
    const qreal top = r.top() + titleBar(QRectF(r.left(), r.top(), r.width(), rng_.between(28, 38)), t);
    // A sidebar of the other polarity, then a coloured banner and coloured buttons.
    const qreal sidebarWidth = rng_.between(200, 270);
    // Covers the full height under the title bar, and the remaining parts are placed to its right.
    sidebar(QRectF(r.left(), top, sidebarWidth, r.bottom() - top), t.opposite(rng_));
    const qreal margin = rng_.between(20, 32);
    const QRectF content(r.left() + sidebarWidth + margin, top + margin, r.right() - r.left() - sidebarWidth - 2 * margin,
                         r.bottom() - top - 2 * margin);
    qreal y = content.top();
    const qreal bannerHeight = rng_.between(36, 46);
    banner(QRectF(content.left(), y, content.width(), bannerHeight));
    y += bannerHeight + 16;
    // The row height depends on the font drawn inside buttonRow(), so the panes start from the
    // value it returns.
    y += buttonRow(QPointF(content.left(), y), content.width(), t, rng_.between(3, 6), true) + 20;
    // Two panes side by side, the second one in the opposite theme.
    const qreal gap = 16;
    const qreal paneWidth = (content.width() - gap) / 2;
    const QRectF leftPane(content.left(), y, paneWidth, content.bottom() - y);
    const QRectF rightPane(content.left() + paneWidth + gap, y, paneWidth, content.bottom() - y);
    document(leftPane.adjusted(0, 0, 0, -10), t, 3);
    const Theme other = t.opposite(rng_);
    // The pane is filled in the other theme's window colour before its content, since neither
    // document() nor its text paints a page background.
    p_.fill(rightPane, other.window, 8);
    if (rng_.chance(0.4)) {
        codeBlock(rightPane.adjusted(12, 12, -12, -12), other, rng_.chance(0.5));
    } else {
        document(rightPane.adjusted(18, 16, -18, -16), other, 3);
    }
}

// One of four small layouts with equal chances: dialog, notification, list or plain prose. The
// background is filled here because the layouts do not cover the whole area themselves.
void SceneBuilder::smallPage(const QRectF& r, const Theme& t) {
    p_.fill(r, t.window);
    switch (rng_.between(0, 3)) {
    case 0: dialog(r, t); break;
    case 1: notification(r, t); break;
    case 2: list(r, t); break;
    default:
        p_.paragraph(r.adjusted(18, 14, -18, -14), prose(6, 12), body(0), t.text);
        break;
    }
}

}  // namespace

std::string_view categoryName(Category category) {
    // Without a default label the compiler can warn about a category that has no name here; the
    // last return serves values outside the enum. The names are string literals, so the returned
    // view stays valid.
    switch (category) {
    case Category::Light: return "light";
    case Category::Dark: return "dark";
    case Category::Small: return "small";
    case Category::Code: return "code";
    case Category::Table: return "table";
    case Category::Mixed: return "mixed";
    case Category::HiDpi: return "hidpi";
    }
    return "unknown";
}

// Wraps around the cycle: index 20 is Light again and 23 is entry 3, Table. The index should not
// be negative, as the cast would turn it into a huge number.
Category categoryForIndex(int index) { return kCycle[static_cast<std::size_t>(index) % kCycle.size()]; }

RenderedScene renderScene(Category category, const Vocabulary& vocabulary, Rng& rng) {
    // Kept apart from `category` because HiDpi is a scale, not a layout: it borrows one of the
    // five large pages.
    Category layout = category;
    qreal scale = 1;
    QSize logical(1440, 900);
    if (category == Category::HiDpi) {
        scale = 2;
        layout = rng.pick({Category::Light, Category::Dark, Category::Code, Category::Table, Category::Mixed});
    } else if (category == Category::Small) {
        logical = rng.pick({QSize(600, 300), QSize(640, 360), QSize(480, 320), QSize(800, 450), QSize(720, 240), QSize(520, 260)});
    } else if (rng.chance(0.25)) {
        logical = QSize(1280, 800);
    }

    RenderedScene scene;
    // The pixels start out uninitialised, which is harmless as long as a page method begins by
    // filling its whole area; the five used below do. A 1440 by 900 page at scale 2 needs 2880 by
    // 1800 pixels.
    scene.image = QImage(logical * scale, QImage::Format_RGB32);
    // Lets the painter work in logical coordinates, so the layout code runs unchanged at both
    // scales.
    scene.image.setDevicePixelRatio(scale);
    // What screen captures record: 72 dpi at scale 1, 144 at 2x.
    const int dotsPerMeter = static_cast<int>(2835 * scale);
    scene.image.setDotsPerMeterX(dotsPerMeter);
    scene.image.setDotsPerMeterY(dotsPerMeter);

    QPainter painter(&scene.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PageComposer page(painter, vocabulary, rng);
    SceneBuilder builder(page, pickFonts(rng));
    const QRectF area(QPointF(0, 0), QSizeF(logical));
    switch (layout) {
    case Category::Light: builder.window(area, Theme::light(rng)); break;
    case Category::Dark: builder.window(area, Theme::dark(rng)); break;
    case Category::Code: builder.codePage(area, Theme::random(rng, 0.35)); break;
    case Category::Table: builder.tablePage(area, Theme::random(rng, 0.35)); break;
    case Category::Mixed: builder.mixedPage(area, Theme::random(rng, 0.3)); break;
    case Category::Small:
    // HiDpi was replaced by a borrowed layout above, so this label just keeps the switch complete.
    case Category::HiDpi: builder.smallPage(area, Theme::random(rng, 0.45)); break;
    }
    // Finishes painting before the image is handed back, so it leaves without an active painter.
    painter.end();
    // Copies the list, because truth() refers to a member of `page`, which is gone once this
    // function returns.
    scene.truth = page.truth();
    return scene;
}

}  // namespace glimmora::corpus
