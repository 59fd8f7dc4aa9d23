#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/GlimmoraDataSource.h"

namespace glimmora {

// The owner of the one model, made by the application at launch and handed to every
// window that shows or changes the model. Main thread only.
class GlimmoraDataSourceHelper {
public:
    explicit GlimmoraDataSourceHelper(GlimmoraDataSource::Collaborators collaborators = {});
    GlimmoraDataSourceHelper(const GlimmoraDataSourceHelper&) = delete;
    GlimmoraDataSourceHelper& operator=(const GlimmoraDataSourceHelper&) = delete;

    GlimmoraDataSource& dataSource() const { return *dataSource_; }
    const std::shared_ptr<GlimmoraDataSource>& sharedDataSource() const { return dataSource_; }

    // Selects the saved folder whose path text is exactly path; nothing happens when there
    // is none.
    void setDirectoryWithPath(std::string_view path);
    // The saved folders' path texts, in list order.
    std::vector<std::string> getDirectories() const;
    // The newest screenshot's file; absent while the list is absent or empty.
    std::optional<std::filesystem::path> topImagePath() const;

private:
    std::shared_ptr<GlimmoraDataSource> dataSource_;
};

}  // namespace glimmora
