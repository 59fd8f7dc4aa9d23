/*
 * Reads and writes the screenshot tool's save folder through GSettings, and holds the process-wide
 * instance. The constructor looks up the schema and key once; whether a settings object came out
 * of that decides what exists, folder and setFolder answer from then on. Reading passes the raw
 * text through folderFromSetting, which yields an absolute local path or nothing.
 */
#include "platform/screencapture/ScreenshotToolFolder.h"

#include <mutex>
#include <utility>

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include "platform/files/XdgDirectories.h"

namespace glimmora::screencapture {

namespace {

constexpr const char* kSchemaId = "org.gnome.gnome-screenshot";
constexpr const char* kFolderKey = "auto-save-directory";

std::mutex sharedMutex;
std::shared_ptr<ScreenshotToolFolder> sharedFolder;

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// The schema and the settings object over it; both absent when the schema is not there.
struct GnomeScreenshotFolder::Settings {
    // Stays null when the schema or its key was not found; the methods test this before calling
    // GSettings.
    GSettings* settings = nullptr;
    ~Settings() {
        if (settings) g_object_unref(settings);
    }
};

std::shared_ptr<ScreenshotToolFolder> ScreenshotToolFolder::shared() {
    std::lock_guard lock(sharedMutex);
    // Made under the lock, so two threads asking at once get the same object.
    if (!sharedFolder) sharedFolder = std::make_shared<GnomeScreenshotFolder>();
    return sharedFolder;
}

void ScreenshotToolFolder::setShared(std::shared_ptr<ScreenshotToolFolder> folder) {
    // Declared outside the locked block so that the old object, if this was its last owner, is
    // destroyed after the mutex is released.
    std::shared_ptr<ScreenshotToolFolder> previous;
    {
        std::lock_guard lock(sharedMutex);
        previous = std::exchange(sharedFolder, std::move(folder));
    }
}

GnomeScreenshotFolder::GnomeScreenshotFolder() : GnomeScreenshotFolder(Options{}) {}

GnomeScreenshotFolder::GnomeScreenshotFolder(Options options) : settings_(std::make_unique<Settings>()) {
    GSettingsSchemaSource* source = nullptr;
    if (options.schemaDirectory.empty()) {
        source = g_settings_schema_source_get_default();
        // The default source belongs to GLib; the extra reference balances the unref below, which
        // also releases the source made from a directory.
        if (source) g_settings_schema_source_ref(source);
    } else {
        // No parent source is given, so the system's schemas cannot be found through this one.
        source = g_settings_schema_source_new_from_directory(options.schemaDirectory.c_str(), nullptr, FALSE, nullptr);
    }
    if (!source) return;
    // Looked up by hand because g_settings_new aborts the program when a schema is not installed.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchemaId, TRUE);
    g_settings_schema_source_unref(source);
    if (!schema) return;
    // Reading a key that the schema lacks would abort as well, so an installed schema without this
    // key counts as no setting.
    if (g_settings_schema_has_key(schema, kFolderKey)) {
        GSettingsBackend* backend = options.memoryBackend ? g_memory_settings_backend_new() : nullptr;
        settings_->settings = g_settings_new_full(schema, backend, nullptr);
        if (backend) g_object_unref(backend);
    }
    g_settings_schema_unref(schema);
}

// Defined here, where Settings is complete, because unique_ptr needs the full type to delete it.
GnomeScreenshotFolder::~GnomeScreenshotFolder() = default;

bool GnomeScreenshotFolder::exists() const { return settings_->settings != nullptr; }

std::optional<std::string> GnomeScreenshotFolder::folder() const {
    if (!settings_->settings) return std::nullopt;
    gchar* text = g_settings_get_string(settings_->settings, kFolderKey);
    std::string value = text ? text : "";
    g_free(text);
    const auto home = files::homeDirectory();
    // Without a home folder a "~" cannot be expanded; such a value names no folder.
    if (!home && !value.empty() && value.front() == '~') return std::nullopt;
    return folderFromSetting(value, home ? home->string() : std::string());
}

bool GnomeScreenshotFolder::setFolder(const std::string& path) {
    if (!settings_->settings || path.empty() || path.front() != '/') return false;
    // GSettings returns false when the key is not writable, for example when an administrator has
    // locked it.
    if (!g_settings_set_string(settings_->settings, kFolderKey, path.c_str())) return false;
    // The default backend writes asynchronously; make sure the value is out before a quit.
    g_settings_sync();
    return true;
}

std::optional<std::string> GnomeScreenshotFolder::folderFromSetting(const std::string& text, const std::string& home) {
    if (text.empty()) return std::nullopt;
    if (text == "~") return home;
    // Only the "~" is cut off: with home "/home/a", "~/Pictures/Shots" becomes "/home/a" plus
    // "/Pictures/Shots". "~someone/Pictures" matches no branch and ends as absent.
    if (startsWith(text, "~/")) return home + text.substr(1);
    if (text.front() == '/') return text;
    if (text.find("://") != std::string::npos) {
        if (!startsWith(text, "file://")) return std::nullopt;
        gchar* host = nullptr;
        gchar* path = g_filename_from_uri(text.c_str(), &host, nullptr);
        // Worked out before host is freed. The result is acted on only after path is freed too, so
        // that no early return leaks either string.
        const bool local = !host || std::string_view(host) == "localhost";
        g_free(host);
        if (!path) return std::nullopt;
        std::string result = path;
        g_free(path);
        if (!local) return std::nullopt;
        if (result.empty() || result.front() != '/') return std::nullopt;
        return result;
    }
    return std::nullopt;
}

}  // namespace glimmora::screencapture
