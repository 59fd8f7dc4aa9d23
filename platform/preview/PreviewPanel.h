#pragma once
// The preview window: one file shown large above the window it was opened from, zooming out
// of and back into the rectangle it came from. Space and Escape close it; it hides at once
// when the application loses activation. The file is decoded on a worker thread to the size
// shown, while a placeholder (the thumbnail the user was looking at) fills the first frames.
// Main thread only.
#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "platform/preview/PreviewDecoder.h"

class QMovie;
class QThreadPool;
class QVariantAnimation;

namespace glimmora::preview {



class PreviewPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kZoomMs = 180;
    static constexpr int kTitleHeight = 30;
    static constexpr int kPadding = 10;

    explicit PreviewPanel(QWidget* parent = nullptr);
    ~PreviewPanel() override;

    // Shows path above `above`, zooming from sourceRect (global coordinates; empty: no zoom)
    // with placeholder drawn until the decoded picture arrives. Replaces an open preview.
    void open(const QString& path, const QRect& sourceRect, const QImage& placeholder, QWidget* above);
    // Decodes path ahead, for an opening from sourceRect above `above`, so that opening it
    // soon after shows the picture in its first frame. One at a time: a newer request
    // replaces an older one. Nothing while a preview is open.
    void prefetch(const QString& path, const QRect& sourceRect, QWidget* above);
    // Forgets what was decoded ahead.
    void dropPrefetch();
    bool hasPrefetched(const QString& path) const { return prefetch_ && prefetch_->path == path && prefetch_->content; }

    // Zooms back to the source rectangle and hides. isOpen() is false from the call on.
    void close();
    // Hides at once.
    void dismiss();
    // Shown, and not on its way out.
    bool isOpen() const { return open_; }

    // Off in tests: open and close take effect at once.
    void setAnimationsEnabled(bool enabled) { animationsEnabled_ = enabled; }

    QString path() const { return path_; }
    // Where the panel settles when open, in global coordinates.
    QRect targetFrame() const { return target_; }
    QRect sourceRect() const { return source_; }
    // The picture now drawn: the placeholder until the decode lands, then the decoded one
    // (a movie's current frame for an animated image).
    QImage shownImage() const;
    bool showsDecodedContent() const { return decoded_; }
    bool isAnimated() const { return movie_ != nullptr; }

    // The frame of the whole panel for a picture of pictureSize on a screen whose usable
    // area is available: at most 80 % of it, centred there.
    static QRect frameFor(QSize pictureSize, const QRect& available);

    // Told after the first frame of an opening is painted, and after the first frame with
    // the decoded picture is painted.
    std::function<void()> firstFramePainted;
    std::function<void()> decodedFramePainted;
    // Told when the panel went away: dismissed is true when it went because the
    // application lost activation (or dismiss() was called), false when it was closed.
    std::function<void(bool dismissed)> didClose;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Plan {
        QRect frame;  // where the panel settles
        QSize box;    // the picture's room in device pixels
    };
    struct Prefetch {
        QString path;
        QSize box;
        std::optional<PreviewContent> content;  // absent while decoding
    };
    Plan planFor(const QString& path, const QRect& sourceRect, QWidget* above) const;
    void startDecode(const QString& path, QSize box, std::function<void(const PreviewContent&)> done);
    void applyDecoded(unsigned token, const PreviewContent& content);
    void finishClosing(bool dismissed);
    QRect imageArea() const;
    void animateTo(const QRect& from, const QRect& to, std::function<void()> done);

    QString path_;
    QRect source_;
    QRect target_;
    QImage placeholder_;
    QImage decodedImage_;
    QMovie* movie_ = nullptr;
    bool decoded_ = false;
    bool open_ = false;
    bool animationsEnabled_ = true;
    bool firstFramePending_ = false;
    bool decodedFramePending_ = false;
    bool translucent_ = false;
    unsigned token_ = 0;
    QSize box_;
    std::optional<Prefetch> prefetch_;
    unsigned prefetchToken_ = 0;
    QVariantAnimation* zoom_;
    std::unique_ptr<QThreadPool> decoders_;
};

}  // namespace glimmora::preview
