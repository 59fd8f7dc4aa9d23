/*
 * Checks that scenes, page drawing, vocabulary and random streams behave as the corpus relies on:
 * repeatable, plain ASCII and recorded as drawn. The scene tests go through render(), which pairs
 * a fresh Rng with one shared dictionary, so a scene depends on its category and seed alone. The
 * PageComposer tests instead paint on small images with known text and font metrics, and compare
 * what was recorded with what fits. Fonts need a running QGuiApplication, which is why main()
 * creates one before the tests run.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <fstream>
#include <set>

#include "bench/corpus/PageComposer.h"
#include "bench/corpus/Rng.h"
#include "bench/corpus/Scene.h"
#include "bench/corpus/Vocabulary.h"
#include "testsupport/TestSupport.h"

namespace glimmora::corpus {
namespace {

constexpr std::array<Category, 7> kAll{Category::Light, Category::Dark,  Category::Small, Category::Code,
                                       Category::Table, Category::Mixed, Category::HiDpi};

const Vocabulary& dictionary() {
    // Loaded on the first call and kept for the whole run, so the file is read once. If it is
    // missing, load() falls back to its built-in words and the scene tests still run.
    static const Vocabulary vocabulary = Vocabulary::load("/usr/share/dict/american-english");
    return vocabulary;
}

// Encodes in memory so that two images can be compared as byte strings; a differing pixel changes
// the bytes.
QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

RenderedScene render(Category category, std::uint64_t seed) {
    Rng rng(seed);
    return renderScene(category, dictionary(), rng);
}

TEST(CorpusScene, SameSeedDrawsTheSameImageAndTruth) {
    for (Category category : kAll) {
        SCOPED_TRACE(std::string(categoryName(category)));
        const RenderedScene first = render(category, 42);
        const RenderedScene second = render(category, 42);
        EXPECT_EQ(first.truth, second.truth);
        EXPECT_EQ(pngBytes(first.image), pngBytes(second.image));
        // A neighbouring seed must change the text, or the equality checks above would also pass
        // for a renderer that ignores its seed.
        EXPECT_NE(render(category, 43).truth, first.truth);
    }
}

TEST(CorpusScene, EveryCategoryHasScreenshotSizeAndPlainTruth) {
    for (Category category : kAll) {
        for (std::uint64_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::string(categoryName(category)) + " seed " + std::to_string(seed));
            const RenderedScene scene = render(category, seed);
            const QSize size = scene.image.size();
            switch (category) {
            case Category::HiDpi: EXPECT_EQ(size, QSize(2880, 1800)); break;
            case Category::Small: EXPECT_LE(size.width(), 800); break;
            default: EXPECT_TRUE(size == QSize(1440, 900) || size == QSize(1280, 800)) << size.width(); break;
            }
            // An assertion rather than an expectation: with too few lines the loop below would
            // prove little.
            ASSERT_GE(scene.truth.size(), 3u);
            for (const std::string& line : scene.truth) {
                EXPECT_FALSE(line.empty());
                EXPECT_EQ(line.front() == ' ' || line.back() == ' ', false) << line;
                // Printable ASCII runs from 0x20 to 0x7e, so a tab or a byte of a UTF-8 sequence
                // fails here.
                for (unsigned char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << line;
            }
        }
    }
}

TEST(CorpusScene, CycleCoversEveryCategoryWithinTwentyImages) {
    std::set<Category> seen;
    for (int i = 0; i < 20; ++i) seen.insert(categoryForIndex(i));
    EXPECT_EQ(seen.size(), kAll.size());
    // Indices 3 and 23 are twenty apart, which pins the length of the cycle.
    EXPECT_EQ(categoryForIndex(3), categoryForIndex(23));
}

TEST(CorpusPageComposer, LineKeepsWholeWordsThatFitAndRecordsOnlyThose) {
    QImage image(400, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Rng rng(1);
    PageComposer page(painter, dictionary(), rng);
    const QFont font = makeFont("DejaVu Sans", 14);
    const QFontMetricsF metrics(font);
    const QString text = "alpha beta gamma delta epsilon zeta";
    // Two spare pixels absorb rounding but are too few for another word, so the cut must fall
    // after "gamma".
    const qreal width = metrics.horizontalAdvance("alpha beta gamma") + 2;

    EXPECT_EQ(page.line(QPointF(0, 0), width, text, font, Qt::black), "alpha beta gamma");
    EXPECT_EQ(page.line(QPointF(0, 20), 1000, text, font, Qt::black), text);
    EXPECT_TRUE(page.line(QPointF(0, 40), 3, text, font, Qt::black).isEmpty());
    painter.end();
    // Three calls leave two entries: the 3-pixel line held no whole word and must not add an empty
    // one.
    EXPECT_EQ(page.truth(), (std::vector<std::string>{"alpha beta gamma", text.toStdString()}));
}

TEST(CorpusPageComposer, ParagraphWrapsIntoTheAreaAndStopsAtItsBottom) {
    QImage image(300, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    Rng rng(1);
    PageComposer page(painter, dictionary(), rng);
    const QFont font = makeFont("DejaVu Sans", 12);
    const QFontMetricsF metrics(font);
    QString text;
    for (int i = 0; i < 200; ++i) text += QString("word%1 ").arg(i);
    // Room for three lines at 1.35 times the font height; 200 words at this width need far more,
    // so the bottom edge is what stops the paragraph.
    const QRectF area(10, 10, 200, metrics.height() * 1.35 * 3);
    page.paragraph(area, text, font, Qt::black);
    painter.end();
    ASSERT_EQ(page.truth().size(), 3u);
    for (const std::string& line : page.truth()) {
        EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(line)), area.width());
    }
    // rfind with position 0 returns 0 only when the line starts with this text.
    EXPECT_EQ(page.truth().front().rfind("word0 word1", 0), 0u);
}

TEST(CorpusVocabulary, KeepsLowerCaseAlphabeticWordsOrFallsBack) {
    testsupport::TempDir dir;
    const auto path = dir.path() / "words";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // load() reads it. Dropped are "Apple" (capital), "a" (too short), "don't" (apostrophe) and
    // the 13-letter "abcdefghijklm"; three words remain.
    std::ofstream(path) << "Apple\nab\na\nhello\ndon't\nabcdefghijklm\nzebra\n";
    const Vocabulary vocabulary = Vocabulary::load(path);
    EXPECT_EQ(vocabulary.size(), 3u);
    Rng rng(7);
    for (int i = 0; i < 50; ++i) {
        const std::string word = vocabulary.word(rng);
        EXPECT_TRUE(word == "ab" || word == "hello" || word == "zebra") << word;
    }
    EXPECT_GT(Vocabulary::load(dir.path() / "missing").size(), 10u);
}

TEST(CorpusRng, BetweenIsInclusiveAndStreamsDiffer) {
    Rng rng(5);
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        const int v = rng.between(-2, 2);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 2);
        seen.insert(v);
    }
    // A thousand draws over five values make a missed end point practically impossible unless the
    // range excludes it.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_NE(streamSeed(1, 0), streamSeed(1, 1));
    EXPECT_NE(streamSeed(1, 0), streamSeed(2, 0));
}

}  // namespace
}  // namespace glimmora::corpus

int main(int argc, char** argv) {
    // Must precede the QGuiApplication, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
