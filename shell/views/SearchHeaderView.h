#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <QColor>
#include <QWidget>

#include "platform/reactive/CurrentValueSubject.h"

class QLabel;
class QProgressBar;
class QToolButton;

namespace glimmora {

class DividerView;
class MainTextView;

// The search window's header: search icon, search field, indexing progress bar, settings
// button, and a separator along its bottom edge.
class SearchHeaderView final : public QWidget {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    explicit SearchHeaderView(QWidget* parent = nullptr);
    ~SearchHeaderView() override;

    // Run by the settings button with the object that sent the click and the widget to
    // anchor a menu to (the settings button). Absent does nothing.
    std::function<void(QObject* sender, QWidget* anchor)> didTapSettings;

    // The field's text as of the last edit (published on the main thread); "" at first.
    reactive::Published<std::string> searchText{std::string()};

    // When the user last edited the field; absent until the first edit. Monotonic, so a
    // clock change cannot make an edit look old or new.
    std::optional<Clock::time_point> lastTextChangedTime() const { return lastTextChangedTime_; }

    // Appends text typed while the header was hidden: the field's text becomes its text
    // followed by text, searchText follows, and the field takes the focus with the caret at
    // the end. lastTextChangedTime is left alone.
    void appendText(const std::string& text);

    // Shows progress and placeholder; the bar is hidden while isFinished is true.
    void updateProgress(const std::string& placeholder, bool isFinished, double progress);

    QLabel* searchIconField() const { return searchIconField_; }
    QToolButton* settingsButton() const { return settingsButton_; }
    DividerView* separator() const { return separator_; }
    MainTextView* textField() const { return textField_; }
    QProgressBar* loadingView() const { return loadingView_; }

    // The settings button's action.
    void didTapSettingsButton();

    static constexpr int kIconSize = 18;

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Draws the icons in the palette's text colour at the current pixel density (again only
    // when either changed).
    void renderIcons();

    // The user edited the field.
    void controlTextDidChange(const QString& text);

    std::optional<Clock::time_point> lastTextChangedTime_;
    QColor iconColor_;
    qreal iconDevicePixelRatio_ = 0;
    QLabel* searchIconField_;
    QToolButton* settingsButton_;
    DividerView* separator_;
    MainTextView* textField_;
    QProgressBar* loadingView_;
};

}  // namespace glimmora
