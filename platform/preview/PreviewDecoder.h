#pragma once
// Decoding a file for the preview window straight to the size it is shown at: a still
// image through QImageReader (scaled while reading where the format can), page one of a
// PDF through poppler, and the note that a GIF is animated (played by QMovie on the main
// thread). Thread-safe: decoding runs on a worker thread.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace glimmora::preview {

struct PreviewContent {
    enum class Kind {
        failed,    // nothing to show (unreadable, not an image)
        still,     // image holds the picture at the decoded size
        animated,  // an animated image: play the file with QMovie at size
    };
    Kind kind = Kind::failed;
    QImage image;
    // The picture's full size in pixels (the page size in points for a PDF).
    QSize sourceSize;
    // The animated file's bytes, played from memory: the path may meanwhile name something
    // else, even a FIFO.
    QByteArray animation;
};

// The largest size of source's shape that fits within box (never larger than source unless
// enlarge); at least 1 x 1 for a non-empty source.
QSize fittedSize(QSize source, QSize box, bool enlarge = false);

// The picture's size without decoding it (page one's size in points for a PDF); invalid
// when the file cannot be read.
QSize previewSourceSize(const QString& path);

// Decodes path to fit within box (device pixels). A GIF with more than one frame comes
// back as animated, its first frame in image.
PreviewContent decodePreview(const QString& path, QSize box);

// Whether path is a PDF document (by its first bytes).
bool isPdf(const QString& path);

}  // namespace glimmora::preview
