// How the frameless search window and its header icons look: an edge on any desktop,
// crisp icons in the palette's colour, a settings button without a hover frame.
#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/views/MainWindow.h"
#include "shell/views/SearchHeaderView.h"
#include "shell/views/TemplateIcon.h"
#include "shell/views/tests/ViewsTestSupport.h"

namespace glimmora {
namespace {

// Whether some pixel of the image is close to color (anti-aliased edges blend in).
bool containsColor(const QImage& image, const QColor& color) {
    // A pixel counts when it is nearly opaque and each channel is less than 24 away. For (220, 20,
    // 20) that means red from 197 to 243 and green and blue up to 43. An empty image has no rows
    // and gives false.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && std::abs(c.red() - color.red()) < 24 && std::abs(c.green() - color.green()) < 24 &&
                std::abs(c.blue() - color.blue()) < 24) {
                return true;
            }
        }
    }
    return false;
}

TEST(WindowLookTest, AOnePixelBorderRunsRoundTheContentOnALightDesktop) {
    MainWindow window;
    QPalette light = window.palette();
    // Both colours are set, so the result does not depend on the desktop's theme. White on white
    // is the hard case: without a border the window would have no visible edge.
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    window.setPalette(light);
    // The window owns the layout and the content widget, and deletes them when it goes.
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(window.shadowMargins());
    auto* content = new QWidget(&window);
    content->setAutoFillBackground(true);  // white, edge to edge, as the window's content is
    layout->addWidget(content);
    window.resize(300, 200);
    window.show();
    const QImage image = window.grab().toImage();
    const QRect c = window.contentRect();
    // Fatal, because with a shadow the content would not reach the window's edge and the points
    // below would mean something else.
    ASSERT_FALSE(window.isTranslucent()) << "offscreen: no compositor, no shadow";
    EXPECT_EQ(c, window.rect());
    const QColor white(Qt::white);
    // QRect corners are inclusive: for 300 x 200 the bottom right is (299, 199), still inside the
    // picture. The points serve directly as pixel positions, which assumes a device pixel ratio of
    // 1.
    for (const QPoint p : {c.topLeft(), c.topRight(), c.bottomLeft(), c.bottomRight(), QPoint(c.center().x(), c.top()),
                           QPoint(c.left(), c.center().y())}) {
        EXPECT_NE(image.pixelColor(p), white) << p.x() << "," << p.y() << ": the edge shows";
    }
    EXPECT_EQ(image.pixelColor(c.center()), white) << "inside, the content";
    // One step in diagonally from the corner is already content; a border two pixels wide would
    // still cover it.
    EXPECT_EQ(image.pixelColor(c.topLeft() + QPoint(1, 1)), white) << "one pixel wide";
}

TEST(WindowLookTest, HeaderIconsAreDrawnAtThePixelDensityInThePalettesTextColour) {
    SearchHeaderView header;
    header.show();
    const QPixmap search = header.searchIconField()->pixmap();
    ASSERT_FALSE(search.isNull()) << "the search icon comes from its vector source";
    EXPECT_EQ(search.devicePixelRatio(), header.devicePixelRatioF());
    // The size in pixels grows with the density: at a ratio of 2 the pixmap has twice kIconSize on
    // each side.
    EXPECT_EQ(search.size(), QSize(SearchHeaderView::kIconSize, SearchHeaderView::kIconSize) *
                                 header.devicePixelRatioF());
    ASSERT_FALSE(header.settingsButton()->icon().isNull());

    QPalette red = header.palette();
    red.setColor(QPalette::WindowText, QColor(220, 20, 20));
    // Setting the palette sends the change event at once, so the icons are read again without
    // running an event loop. Icons kept from before would still have the old colour.
    header.setPalette(red);
    EXPECT_TRUE(containsColor(header.searchIconField()->pixmap().toImage(), QColor(220, 20, 20)))
        << "drawn again in the new colour";
    const QImage settings = header.settingsButton()->icon().pixmap(QSize(18, 18)).toImage();
    EXPECT_TRUE(containsColor(settings, QColor(220, 20, 20)));
}

TEST(WindowLookTest, TheSettingsIconIsSmoothAtTwiceThePixelDensity) {
    // The same 18 x 18 icon at densities 1 and 2, which makes 18 and 36 pixels a side.
    const QImage one = renderTemplateIcon(QStringLiteral(":/glimmora/icons/settings.svg"), {18, 18}, Qt::black, 1).toImage();
    const QImage two = renderTemplateIcon(QStringLiteral(":/glimmora/icons/settings.svg"), {18, 18}, Qt::black, 2).toImage();
    ASSERT_EQ(one.size(), QSize(18, 18));
    ASSERT_EQ(two.size(), QSize(36, 36)) << "as many pixels as the screen has, not an enlarged 18 x 18";
    // Anti-aliased: the outline has partly covered pixels, not only full and empty ones.
    int partial = 0;
    for (int y = 0; y < two.height(); ++y) {
        for (int x = 0; x < two.width(); ++x) {
            const int a = two.pixelColor(x, y).alpha();
            // Alpha from 21 to 234 counts as partly covered, which leaves out nearly empty and
            // nearly solid pixels.
            if (a > 20 && a < 235) ++partial;
        }
    }
    EXPECT_GT(partial, 20);
    // A name with no resource behind it gives a null pixmap, not a blank one.
    EXPECT_TRUE(renderTemplateIcon(QStringLiteral(":/glimmora/icons/none.svg"), {18, 18}, Qt::black, 1).isNull());
}

TEST(WindowLookTest, TheSettingsButtonShowsNoFrameWhenHovered) {
    SearchHeaderView header;
    header.resize(400, 60);
    header.show();
    QToolButton* button = header.settingsButton();
    // Taken before the hover is simulated, as the picture to compare with.
    const QImage idle = button->grab().toImage();
    // Styles read this attribute, through underMouse(), to choose the hover look. Setting it and
    // sending the enter event imitates a pointer without moving a real one.
    button->setAttribute(Qt::WA_UnderMouse, true);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(button, &enter);
    const QImage hovered = button->grab().toImage();
    // The comparison is exact, so even a faint frame or a change of background would fail it.
    EXPECT_EQ(idle, hovered);
}

}  // namespace
}  // namespace glimmora
