#pragma once
// The Advanced pane: the indexing speed, where new screenshots are expected, the
// screenshot tool's floating preview, and the words cache.
#include <functional>

#include <QString>
#include <QWidget>

#include "GlimmoraCore/IndexSpeed.h"
#include "preferences/PreferencesContent.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;

namespace glimmora {

class DividerView;

class PreferencesAdvancedView final : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesAdvancedView(QWidget* parent = nullptr);
    ~PreferencesAdvancedView() override;

    std::function<void(IndexSpeed)> setSpeed;
    std::function<void()> clearCachedData;
    std::function<void()> setLocation;
    std::function<void(bool)> showPreviews;

    void applyContent(const PreferencesAdvancedViewContent& content);

    // The location line for location: where screenshots are saved when that is known,
    // else where Glimmora looks for new ones.
    static QString locationText(const std::string& location, bool isSaveLocation);
    static QString locationPrefix(bool isSaveLocation);

    static constexpr const char* kPreviewToolTip = "This desktop's screenshot tool has no floating preview setting.";

    QRadioButton* defaultButton() const { return defaultButton_; }
    QRadioButton* fastButton() const { return fastButton_; }
    QLabel* locationLabel() const { return locationLabel_; }
    QPushButton* locationButton() const { return locationButton_; }
    QCheckBox* showPreviewCheck() const { return showPreviewCheck_; }
    QLabel* sizeLabel() const { return sizeLabel_; }
    QPushButton* clearButton() const { return clearButton_; }
    QLabel* animationsLabel() const { return animationsLabel_; }

private:
    void layOut();

    QLabel* speedTitle_;
    QRadioButton* defaultButton_;
    QRadioButton* fastButton_;
    QWidget* speedContainer_;
    QLabel* warningLabel_;
    DividerView* divider_;
    DividerView* secondDivider_;
    QLabel* locationLabel_;
    QPushButton* locationButton_;
    QCheckBox* showPreviewCheck_;
    QLabel* sizeLabel_;
    QPushButton* clearButton_;
    DividerView* thirdDivider_;
    QLabel* animationsLabel_;
};

}  // namespace glimmora
