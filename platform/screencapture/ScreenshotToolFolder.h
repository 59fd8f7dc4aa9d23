#pragma once
// The save folder that the desktop's screenshot tool itself reads, where the tool has a
// documented setting for it. Only then does the application know where screenshots are
// saved; everywhere else it only knows where it looks for them.
#include <memory>
#include <optional>
#include <string>

namespace glimmora::screencapture {

class ScreenshotToolFolder {
public:
    virtual ~ScreenshotToolFolder() = default;
    // True when this system has the tool's setting at all.
    virtual bool exists() const = 0;
    // The folder the tool saves to, as an absolute local path; absent when the setting
    // does not exist, is empty, or names no local absolute folder.
    virtual std::optional<std::string> folder() const = 0;
    // Writes path (absolute) into the tool's setting; false when there is no setting or
    // it refused the value.
    virtual bool setFolder(const std::string& path) = 0;

    // The process-wide one: gnome-screenshot's setting over the system's schemas and the
    // default settings backend, made on first use. Replaceable for tests.
    static std::shared_ptr<ScreenshotToolFolder> shared();
    // nullptr: back to the real one on next use.
    static void setShared(std::shared_ptr<ScreenshotToolFolder> folder);
};

// No screenshot tool with a folder setting (also what tests use to keep away from the
// person's own settings).
class NoScreenshotToolFolder final : public ScreenshotToolFolder {
public:
    bool exists() const override { return false; }
    std::optional<std::string> folder() const override { return std::nullopt; }
    bool setFolder(const std::string&) override { return false; }
};

// gnome-screenshot's "auto-save-directory" (schema "org.gnome.gnome-screenshot") through
// GSettings. The key holds a path, a path starting with "~", or a "file://" URI; an empty
// key means the tool's own default, which is not read here.
class GnomeScreenshotFolder final : public ScreenshotToolFolder {
public:
    struct Options {
        // Look the schema up only in this folder of compiled schemas (tests); empty: the
        // system's schemas.
        std::string schemaDirectory;
        // Keep values in memory only (tests); false: the default backend (dconf).
        bool memoryBackend = false;
    };
    GnomeScreenshotFolder();
    explicit GnomeScreenshotFolder(Options options);
    ~GnomeScreenshotFolder() override;
    GnomeScreenshotFolder(const GnomeScreenshotFolder&) = delete;
    GnomeScreenshotFolder& operator=(const GnomeScreenshotFolder&) = delete;

    bool exists() const override;
    std::optional<std::string> folder() const override;
    bool setFolder(const std::string& path) override;

    // The key's raw text turned into an absolute path, as the tool reads it; absent for
    // empty text, other URI schemes and relative paths. home replaces a leading "~".
    static std::optional<std::string> folderFromSetting(const std::string& text, const std::string& home);

private:
    struct Settings;
    std::unique_ptr<Settings> settings_;
};

}  // namespace glimmora::screencapture
