#pragma once
// The search window's controller: makes the window and its content, turns the search
// field's text into searches of the selected folder, feeds the grid and the status line,
// places and shows the window, and hides it when the user turns elsewhere. One per
// process; main thread only.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QRect>
#include <QTimer>

#include "library/NewScreenShot.h"
#include "shell/app/AppWindow.h"
#include "shell/app/GridLayoutFactors.h"
#include "shell/app/QuickLookDecision.h"
#include "shell/app/SearchBindings.h"
#include "shell/app/SearchWindowHider.h"
#include "shell/app/SearchWindowStatus.h"

class QMimeData;
class QScreen;

namespace glimmora {

class GlimmoraDataSource;
class GlimmoraDataSourceHelper;
class MainWindow;
class MainWindowView;
class PromotionShareServices;
class ScreenshotViewItem;
class SettingsMenu;

namespace defaults {
class UserDefaults;
}
namespace preview {
class PreviewPanel;
}

class MainWindowController final : public QObject, public SearchWindow {
public:
    struct Options {
        // Where the window's frame is saved; empty: UserDefaults::standard().
        std::shared_ptr<defaults::UserDefaults> defaults;
        // The screen the user works on; empty: the screen under the pointer.
        std::function<QScreen*()> mainScreen;
        // Passed on to the search bindings (tests time and fake the searches).
        SearchBindings::Options bindings;
        // Where the settings menu's "Share" entries come from; empty: the desktop's.
        std::shared_ptr<PromotionShareServices> shareServices;
        // Where the pointer is, in global coordinates; empty: QCursor::pos().
        std::function<QPoint()> pointerLocation;
        // The monotonic clock of the typing guard; empty: steady_clock::now.
        std::function<QuickLookState::Clock::time_point()> now;
        // Runs a drag out of the grid and returns the drop's action; empty: QDrag::exec.
        std::function<Qt::DropAction(QMimeData* data, const QImage& picture)> runDrag;
        // How long the window must stay where it is before its frame is saved.
        std::chrono::milliseconds frameSaveDelay{500};
    };

    static constexpr const char* kFrameAutosaveName = "GlimmoraMainWindowFrame";
    static constexpr int kContentWidth = 580;
    static constexpr int kContentHeight = 360;
    static constexpr int kMinimumWidth = 480;
    static constexpr int kMinimumHeight = 100;

    explicit MainWindowController(GlimmoraDataSourceHelper& helper);
    MainWindowController(GlimmoraDataSourceHelper& helper, Options options);
    ~MainWindowController() override;

    // SearchWindow.
    bool isVisible() const override;
    // Moves the window onto the main screen, shows it in front, applies the window style
    // preference and records "open_window". Does not activate the application.
    void showWindow() override;
    // Clears the grid's selection and hides the window.
    void hideWindow() override { hideWindow(SearchWindowHider::Reason::other); }
    void hideWindow(SearchWindowHider::Reason reason);
    bool hidByDeactivationWithin(std::chrono::milliseconds within) const override {
        return hider_->hidByDeactivationWithin(within);
    }
    // Decides when the window goes away because the user turned elsewhere; our transient
    // windows (the preview, menus) register with it.
    SearchWindowHider& hider() const { return *hider_; }
    void setDidTapPreferences(std::function<void()> block) override { didTapPreferences_ = std::move(block); }
    void setOpenHelpBlock(std::function<void()> block) override { openHelpBlock_ = std::move(block); }
    const std::function<void()>& didTapPreferences() const { return didTapPreferences_; }
    const std::function<void()>& openHelpBlock() const { return openHelpBlock_; }

    // The settings button: pops the settings menu up where the button was released. The
    // sender is not used.
    void showSettingsMenu(QObject* sender, QWidget* anchor);
    void showSettingsMenuAt(const QPoint& globalPosition) override;
    SettingsMenu& settingsMenu() const { return *settingsMenu_; }

    // The space bar: closes an open preview, else previews the highlighted cell unless the
    // search field was edited within the last 2 s. True when the key was used.
    bool toggleQuickLook();
    bool isPreviewOpen() const;
    // How long the pointer rests on a cell before its picture is decoded ahead.
    static constexpr std::chrono::milliseconds kPrefetchDwell{150};
    // Decodes the highlighted cell's picture ahead for the preview.
    void prefetchHighlighted();
    // The preview window, made on first use.
    preview::PreviewPanel& previewPanel();
    // What the preview shows: one item while the grid shows any; the highlighted one, else
    // the first.
    std::size_t numberOfPreviewItems() const;
    std::optional<NewScreenShot> previewItem() const;
    // Where the highlighted cell's image lies on screen; empty without one.
    QRect previewSourceFrame() const;

    // Drag out of the grid: the files of the given items (as URLs and as text), with Copy,
    // Move and Link offered and Copy the default.
    void dragItems(const std::vector<std::size_t>& indexes);
    std::unique_ptr<QMimeData> dragData(const std::vector<std::size_t>& indexes) const;
    // The drag ended with operation (none 0, copy 1, link 2, move 16): records
    // "window_drag_ended" and hides the window when the drop did something.
    void draggingSessionEnded(int operation);

    MainWindow& window() const { return *window_; }
    MainWindowView& mainWindowView() const { return *mainWindowView_; }

    // Keys, drops and hiding.
    // Typing while only the grid shows brings the header back with the typed text; typing
    // while something other than the search field has the focus goes on in the field.
    bool handleTypedCharacters(const std::string& characters);
    // Escape: hides the window in the minimal style.
    bool closeIfMinimal();
    // Escape that went the standard way.
    void cancelOperation();
    // Adds the folder (or finds it among the saved ones) and selects it.
    void addDroppedFolder(const std::string& folderPath);

    // The grid.
    void applyLayoutAndSnapshot(const SharedScreenshots& items, long long columnPreference);
    void applyStatus(const SearchWindowStatus& status);
    void makeItem(ScreenshotViewItem& cell, const NewScreenShot& screenshot, std::size_t index);
    void collectionItemDoubleClick(const ScreenshotViewItem& sender);
    // Row and column factor of the grid layout in use; 0 before the first layout.
    double lastRow() const { return lastRow_; }
    double lastColumn() const { return lastColumn_; }
    // How many times the grid got a new layout.
    int layoutBuildCount() const { return layoutBuildCount_; }

    // The frame saved under kFrameAutosaveName, when there is a readable one.
    static std::optional<QRect> savedFrame(const defaults::UserDefaults& defaults);
    // Whether a saved frame lies wholly within the screens' available areas; one that does
    // not (a screen unplugged, a damaged value) gives way to the default size, centred.
    static bool frameFitsScreens(const QRect& frame, const QList<QRect>& availableAreas);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpWindow();
    void setUpCollectionView();
    void saveFrame();
    defaults::UserDefaults& defaults() const;

    std::function<void()> didTapPreferences_;
    std::function<void()> openHelpBlock_;
    std::shared_ptr<GlimmoraDataSource> glimmoraDataSource_;
    Options options_;
    // Declared before the bindings, which feed it and must go first.
    std::unique_ptr<MainWindow> window_;
    MainWindowView* mainWindowView_ = nullptr;  // owned by the window
    std::unique_ptr<SearchWindowHider> hider_;
    std::unique_ptr<SearchBindings> bindings_;
    std::unique_ptr<SettingsMenu> settingsMenu_;
    std::unique_ptr<preview::PreviewPanel> previewPanel_;
    QTimer prefetchTimer_;
    double lastRow_ = 0;
    double lastColumn_ = 0;
    int layoutBuildCount_ = 0;
    bool restoringFrame_ = false;
    // Moves and resizes come in bursts while the user drags; the frame is written once the
    // window has come to rest.
    QTimer frameSaveTimer_;
};

}  // namespace glimmora
