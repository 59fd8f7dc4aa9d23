#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace glimmora::vision {

// The first page of a PDF as 8-bit grey rows.
struct GreyPage {
    int width = 0;
    int height = 0;
    int resolution = 0;  // dots per inch it was rendered at
    std::vector<unsigned char> rows;  // width * height
};

// Renders in this process, at resolution dots per inch, or lower for a page that would
// exceed maxPixels. Absent for anything that is not an unlocked PDF with a first page.
std::optional<GreyPage> renderFirstPdfPage(std::string_view bytes, std::size_t maxPixels, double resolution);

// Renders in a process of its own (renderer, the program whose main is in
// PdfPageRendererMain.cpp), which is stopped when it is not done by deadline: Poppler's
// renderer cannot be interrupted, and a page of millions of strokes would hold this thread
// for minutes. Absent when the page cannot be rendered or the deadline passed.
std::optional<GreyPage> renderFirstPdfPageApart(std::string_view bytes, std::size_t maxPixels, double resolution,
                                                std::chrono::steady_clock::time_point deadline,
                                                const std::filesystem::path& renderer);

// Writes a page as renderFirstPdfPageApart reads it (the renderer program's output).
bool writeGreyPage(int fd, const GreyPage& page);

// The renderer program beside the running program, else the one this build made.
std::filesystem::path defaultPdfRenderer();

}  // namespace glimmora::vision
