// glimmora-app-shots: screenshots of real Qt widgets (striped tables, lists with several
// columns, dialogs, a chat view) on light and dark palettes, each with the widgets' own texts
// as its truth, for the OCR benchmark's real corpus.
//
//   QT_QPA_PLATFORM=offscreen glimmora-app-shots OUT_DIR
//
// Writes OUT_DIR/app-NN-KIND-PALETTE.png and .truth.txt. The same program draws the same images.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTableWidget>
#include <QTextStream>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A small deterministic generator: the corpus must not change between runs.
class Picker {
public:
    // Runs the seed through one generator step, so that small neighbouring seeds such as 1 and 2
    // start far apart. Unsigned arithmetic wraps modulo 2^64, which the generator relies on.
    explicit Picker(std::uint64_t seed) : state_(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    // Advances the state and returns its top 31 bits, because the low bits of a generator with a
    // power-of-two modulus repeat after short periods.
    std::uint32_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state_ >> 33);
    }
    // Gives 0 to n - 1. n must be positive, since zero would divide by zero.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
    // Taking the array by reference lets the compiler supply its length N. The result refers into
    // the array, so the array must outlive it.
    template <typename T, std::size_t N>
    const T& of(const T (&items)[N]) {
        return items[below(static_cast<int>(N))];
    }

private:
    std::uint64_t state_;
};

// Entries are picked by index modulo the array length, so adding, removing or reordering items
// here or in the tables below changes the images drawn from the same seeds.
const char* const fileStems[] = {"quarterly_report", "invoice", "holiday_photos", "build_log", "meeting_notes",
                                 "tax_return", "project_plan", "x86_64_toolchain", "backup", "resume_final",
                                 "budget_2024", "kernel_config", "design_mockup", "contract_signed", "readme",
                                 "lecture_slides", "recipe_collection", "network_diagram", "user_manual", "changelog"};
// Suffix and description stay paired, so one pick gives a file name and a Kind cell that agree.
const char* const fileKinds[][2] = {{".pdf", "PDF document"},   {".png", "PNG image"},     {".txt", "Plain text"},
                                    {".odt", "Text document"},  {".tar.gz", "Archive"},    {".csv", "Spreadsheet"},
                                    {".jpg", "JPEG image"},     {".md", "Markdown"}};
const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const firstNames[] = {"Amelia", "Oliver", "Sophie", "Henrik", "Priya", "Mateo", "Chloe", "Daniel",
                                  "Yusuf", "Ingrid", "Lucas", "Hannah", "Tomas", "Grace", "Felix", "Nadia"};
const char* const lastNames[] = {"Hartley", "Okafor", "Lindqvist", "Moreau", "Sharma", "Brennan", "Castillo",
                                 "Whitaker", "Novak", "Fischer", "Tanaka", "Gallagher", "Pereira", "Kowalski"};
const char* const subjects[] = {"Quarterly budget review moved to Thursday", "Your invoice for November",
                                "Re: design feedback on the new landing page", "Team lunch on Friday",
                                "Server maintenance window tonight", "Draft contract attached for review",
                                "Re: travel plans for the conference", "Weekly status report", "Password expiry notice",
                                "Photos from the weekend hike", "Re: question about the release schedule",
                                "Reminder: dentist appointment tomorrow", "New comment on your pull request",
                                "Shipping confirmation for order 48213", "Minutes of the planning meeting"};
const char* const chatLines[] = {"Are we still on for the review this afternoon?",
                                 "Yes, I booked the small meeting room at three.",
                                 "Great. Could you bring the printed schedule?",
                                 "Sure, I will also send the slides beforehand.",
                                 "The build on the release branch failed again.",
                                 "I think the linker flags changed yesterday.",
                                 "Let me check the configuration and get back to you.",
                                 "Thanks! The customer call moved to Monday morning.",
                                 "No problem, see you at the standup.",
                                 "Did anyone order the replacement keyboard?",
                                 "It arrives on Wednesday according to the tracking page.",
                                 "Perfect, that leaves enough time for the demo."};

// One picture before it is grabbed: the unique_ptr owns the top-level widget, which deletes its
// children with it, and truth holds the expected text lines from top to bottom. The pointer makes
// a Shot movable but not copyable.
struct Shot {
    std::unique_ptr<QWidget> widget;
    QStringList truth;
};

// setColor without a colour group applies to the active, inactive and disabled groups alike, so
// the colours do not depend on whether the unshown window counts as active.
QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    p.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
    p.setColor(QPalette::AlternateBase, QColor(0x2d, 0x2d, 0x31));
    p.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    p.setColor(QPalette::ButtonText, QColor(0xf0, 0xf0, 0xf0));
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x65, 0xca));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    return p;
}

QPalette lightPalette() {
    QPalette p = QStyleFactory::create("Fusion")->standardPalette();
    // Replaces only the stripe colour; the other roles stay as Fusion defines them.
    p.setColor(QPalette::AlternateBase, QColor(0xed, 0xed, 0xed));
    return p;
}

// Days stop at 28 so that the date exists in every month. Hour and minute are padded to two
// digits, as in "5 Mar 2024 07:09". Each chained arg() call takes one draw, in the order day,
// month, hour, minute.
QString date(Picker& pick) {
    return QString("%1 %2 2024 %3:%4")
        .arg(pick.below(28) + 1)
        .arg(pick.of(months))
        .arg(pick.below(24), 2, 10, QChar('0'))
        .arg(pick.below(60), 2, 10, QChar('0'));
}

QString person(Picker& pick) { return QString("%1 %2").arg(pick.of(firstNames), pick.of(lastNames)); }

// Sizes a table or tree to show every row and column whole, as a window made to fit.
void fitToContents(QAbstractItemView* view, QHeaderView* header, int rowsHeight) {
    // With the bars off they cannot take space from the cells. Nothing can be scrolled into view
    // either, so the size set below must cover the full content, or the truth would list text that
    // the picture cuts off.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int frame = 2 * view->frameWidth();
    // The header's length is the sum of its column widths, so columns must have their final widths
    // before this call. The frame counts on both sides, and 4 pixels are slack.
    view->setFixedSize(header->length() + frame + 4, header->sizeHint().height() + rowsHeight + frame + 4);
}

// Fills the table first, then sizes columns and rows, then adds up the row heights and fits the
// widget. Each stage measures the result of the one before, so the order matters.
Shot fileTable(Picker& pick) {
    Shot shot;
    auto* table = new QTableWidget(26, 4);
    shot.widget.reset(table);
    const QStringList headers{"Name", "Size", "Modified", "Kind"};
    table->setHorizontalHeaderLabels(headers);
    // A table row is one truth line, its cells joined by single spaces, however wide the gaps
    // between columns are.
    shot.truth << headers.join(' ');
    table->verticalHeader()->hide();
    table->setAlternatingRowColors(true);
    table->setShowGrid(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int row = 0; row < table->rowCount(); ++row) {
        const auto& kind = pick.of(fileKinds);
        // The row number keeps names distinct even when a stem is drawn twice: row 0 with
        // "invoice" and ".pdf" gives "invoice_01.pdf".
        const QString name = QString("%1_%2%3").arg(pick.of(fileStems)).arg(row + 1, 2, 10, QChar('0')).arg(kind[0]);
        const QString size = QString("%1 KB").arg(pick.below(9000) + 12);
        // A braced list is evaluated left to right, which fixes when the date takes its draws.
        const QStringList cells{name, size, date(pick), kind[1]};
        for (int column = 0; column < 4; ++column) {
            // The table takes ownership of the item.
            table->setItem(row, column, new QTableWidgetItem(cells[column]));
        }
        shot.truth << cells.join(' ');
    }
    // One row is drawn in the highlight colours, so text on a selection is covered as well. The
    // bound must stay equal to the row count.
    table->selectRow(pick.below(26));
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    int height = 0;
    for (int row = 0; row < table->rowCount(); ++row) height += table->rowHeight(row);
    fitToContents(table, table->horizontalHeader(), height);
    return shot;
}

Shot mailList(Picker& pick) {
    Shot shot;
    auto* tree = new QTreeWidget;
    shot.widget.reset(tree);
    const QStringList headers{"Sender", "Subject", "Received"};
    tree->setHeaderLabels(headers);
    shot.truth << headers.join(' ');
    // The list is flat, so the indentation reserved for expand arrows is dropped.
    tree->setRootIsDecorated(false);
    tree->setAlternatingRowColors(true);
    for (int row = 0; row < 22; ++row) {
        const QStringList cells{person(pick), pick.of(subjects), date(pick)};
        // Passing the tree as parent appends the item and hands over its ownership.
        auto* item = new QTreeWidgetItem(tree, cells);
        // About one row in three is bold, like unread mail. The font must be set before the
        // columns are measured below, because bold text is wider.
        if (pick.below(3) == 0) {
            QFont bold = item->font(0);
            bold.setBold(true);
            for (int column = 0; column < 3; ++column) item->setFont(column, bold);
        }
        shot.truth << cells.join(' ');
    }
    for (int column = 0; column < 3; ++column) tree->resizeColumnToContents(column);
    // A tree stretches its last column by default. Without this the header's length would include
    // the stretched width instead of the width of the contents.
    tree->header()->setStretchLastSection(false);
    int height = 0;
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        // QTreeView keeps its row height accessor protected, so the height comes from the item's
        // rectangle.
        height += tree->visualItemRect(tree->topLevelItem(row)).height();
    }
    fitToContents(tree, tree->header(), height);
    return shot;
}

Shot dialog(Picker& pick) {
    Shot shot;
    auto* window = new QWidget;
    shot.widget.reset(window);
    auto* layout = new QVBoxLayout(window);
    const QString heading = pick.below(2) ? "Export settings" : "Connection preferences";
    auto* title = new QLabel(heading);
    QFont big = title->font();
    // Scales the application font, so the heading follows the point size of the variant: 9 becomes
    // 12.6 and 10.5 becomes 14.7.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title);
    // Truth lines are appended in the order in which widgets enter the layout, which is their
    // order down the window. A new widget needs its text added at the matching place.
    shot.truth << heading;
    const QString intro = QString("Choose how %1 files are written to %2.")
                              .arg(pick.below(200) + 20)
                              .arg(pick.below(2) ? "the shared drive" : "the backup folder");
    layout->addWidget(new QLabel(intro));
    shot.truth << intro;

    auto* group = new QGroupBox("Output");
    auto* form = new QFormLayout(group);
    const QString folder = QString("/home/%1/exports/%2").arg(pick.below(2) ? "amelia" : "oliver", pick.of(fileStems));
    auto* path = new QLineEdit(folder);
    // A line edit does not grow with its text, so this gives the path room to show; the truth
    // records the path in full.
    path->setMinimumWidth(360);
    form->addRow("Destination folder:", path);
    auto* format = new QComboBox;
    format->addItems({"Portable Network Graphics", "Tagged Image File", "Portable Document Format"});
    // A closed combo box shows just its current entry, so the truth below takes currentText() and
    // leaves out the other two.
    format->setCurrentIndex(pick.below(3));
    form->addRow("File format:", format);
    auto* quality = new QLineEdit(QString::number(pick.below(40) + 60));
    form->addRow("Quality percent:", quality);
    layout->addWidget(group);
    // Label and field are recorded as separate lines although they share a row, unlike the table
    // rows, which are joined.
    shot.truth << group->title() << "Destination folder:" << folder << "File format:" << format->currentText()
               << "Quality percent:" << quality->text();

    auto* options = new QGroupBox("Options");
    auto* optionsLayout = new QVBoxLayout(options);
    const QStringList checks{"Keep original file names", "Overwrite existing files without asking",
                             "Open the folder when finished"};
    for (const QString& text : checks) {
        auto* box = new QCheckBox(text);
        // The tick varies between images but carries no text, so it leaves no trace in the truth.
        box->setChecked(pick.below(2) == 0);
        optionsLayout->addWidget(box);
    }
    auto* radio = new QRadioButton("Compress large images");
    radio->setChecked(true);
    optionsLayout->addWidget(radio);
    layout->addWidget(options);
    // Streaming a QStringList into another appends its elements, so each check box gets its own
    // line.
    shot.truth << options->title() << checks << radio->text();

    // QDialogButtonBox arranges buttons by role and layout convention, not by the order of the
    // addButton calls. The truth records their captions as one line because they share a row.
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Export", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    buttons->addButton("Help", QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);
    shot.truth << "Help Export Cancel";
    window->adjustSize();
    return shot;
}

// A conversation: sender, time and message in bubbles, one side each.
Shot chatView(Picker& pick, bool dark) {
    Shot shot;
    auto* window = new QWidget;
    shot.widget.reset(window);
    // Only the width is fixed; adjustSize() at the end derives the height from the messages.
    window->setFixedWidth(640);
    auto* layout = new QVBoxLayout(window);
    const QString me = person(pick);
    // Drawn separately from the first name, so both sides can, rarely, carry the same one.
    const QString other = person(pick);
    auto* header = new QLabel(QString("Chat with %1").arg(other));
    QFont bold = header->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    header->setFont(bold);
    layout->addWidget(header);
    shot.truth << header->text();
    // Starts within the first four lines and takes eight in sequence, which keeps questions next
    // to their answers. The highest index is 3 + 7 = 10, below the twelve entries, so the modulo
    // matters only if these numbers change.
    const int start = pick.below(4);
    for (int i = 0; i < 8; ++i) {
        const bool mine = i % 2 == 1;
        const QString sender = mine ? me : other;
        // The hour moves on every third message: i = 0 to 2 gives 9, 3 to 5 gives 10, 6 and 7 give
        // 11.
        const QString time = QString("%1:%2").arg(9 + i / 3).arg(pick.below(60), 2, 10, QChar('0'));
        const QString text = chatLines[(start + i) % std::size(chatLines)];
        auto* name = new QLabel(QString("%1  %2").arg(sender, time));
        QFont small = name->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        name->setFont(small);
        auto* bubble = new QLabel(text);
        const char* background = mine ? (dark ? "#1d4f91" : "#0b84ff") : (dark ? "#3a3a3c" : "#e9e9eb");
        const char* colour = mine ? "#ffffff" : (dark ? "#f2f2f2" : "#111111");
        bubble->setStyleSheet(QString("QLabel { background: %1; color: %2; border-radius: 12px; padding: 8px 12px; }")
                                  .arg(background, colour));
        auto* row = new QHBoxLayout;
        auto* column = new QVBoxLayout;
        // The alignment keeps each label at its natural size. Without it the bubble's background
        // would spread across the width of the column.
        column->addWidget(name, 0, mine ? Qt::AlignRight : Qt::AlignLeft);
        column->addWidget(bubble, 0, mine ? Qt::AlignRight : Qt::AlignLeft);
        // The stretch takes up the free space, so placing it before the column pushes the message
        // right and after it pushes the message left.
        if (mine) row->addStretch();
        row->addLayout(column);
        if (!mine) row->addStretch();
        layout->addLayout(row);
        // The label has two spaces between sender and time, while the truth records one. The
        // message is a single line because a QLabel does not wrap by default.
        shot.truth << QString("%1 %2").arg(sender, time) << text;
    }
    auto* entry = new QLineEdit;
    entry->setPlaceholderText("Write a message");
    layout->addWidget(entry);
    // The field is empty, so its placeholder is what the picture shows.
    shot.truth << entry->placeholderText();
    window->adjustSize();
    return shot;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before the argument check because Qt removes the options it recognises, such as
    // -platform, from argc and argv; what remains must be the directory alone. Widgets and fonts
    // also need the application to exist.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: glimmora-app-shots OUT_DIR\n");
        return 2;
    }
    // The directory is not created here, so a missing one makes the first save fail and the
    // program return 1.
    const QString out = QString::fromLocal8Bit(argv[1]);
    // A fixed style keeps the widgets' look independent of the desktop's own.
    QApplication::setStyle(QStyleFactory::create("Fusion"));

    const char* const fontFamilies[] = {"DejaVu Sans", "Liberation Sans"};
    const double pointSizes[] = {9.0, 10.5};
    const char* const kinds[] = {"table", "mail", "dialog", "chat"};
    int index = 0;
    for (int kind = 0; kind < 4; ++kind) {
        // The variant number covers each combination of palette, font and size once. Variant 5,
        // for example, is dark (5 % 2 = 1), uses DejaVu Sans (5 / 2 = 2, 2 % 2 = 0) and 10.5
        // points (5 / 4 = 1).
        for (int variant = 0; variant < 8; ++variant) {
            const bool dark = variant % 2 == 1;
            // Palette and font are set before the widgets are built, since the builders derive
            // heading fonts and fixed sizes from them.
            QApplication::setPalette(dark ? darkPalette() : lightPalette());
            QFont font(fontFamilies[(variant / 2) % 2]);
            font.setPointSizeF(pointSizes[variant / 4]);
            QApplication::setFont(font);

            // Seeded from the running index, so each image has its own content whatever the
            // earlier ones drew. Inserting a kind or variant shifts the later indices and thereby
            // changes those images.
            Picker pick(static_cast<std::uint64_t>(index) + 1);
            Shot shot;
            switch (kind) {
            case 0: shot = fileTable(pick); break;
            case 1: shot = mailList(pick); break;
            case 2: shot = dialog(pick); break;
            default: shot = chatView(pick, dark); break;
            }
            // Lets show() polish and lay out the widget without putting a window on the screen;
            // pending layout events are then handled before the grab.
            shot.widget->setAttribute(Qt::WA_DontShowOnScreen);
            shot.widget->show();
            QApplication::processEvents();
            // Index 9 is kind 1, variant 1, which gives "app-09-mail-dark".
            const QString name =
                QString("%1/app-%2-%3-%4").arg(out).arg(index, 2, 10, QChar('0')).arg(kinds[kind], dark ? "dark" : "light");
            if (!shot.widget->grab().save(name + ".png")) {
                std::fprintf(stderr, "glimmora-app-shots: cannot write %s.png\n", qPrintable(name));
                // Stops at the first failure; pairs already written stay on disk.
                return 1;
            }
            QFile truth(name + ".truth.txt");
            if (!truth.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                std::fprintf(stderr, "glimmora-app-shots: cannot write %s.truth.txt\n", qPrintable(name));
                return 1;
            }
            // The temporary stream flushes when it is destroyed at the end of this statement,
            // while the file is still open.
            QTextStream(&truth) << shot.truth.join('\n') << '\n';
            ++index;
        }
    }
    return 0;
}
