/*
 * Obtains the one model from its factory and answers path questions from what the model's
 * published folders and screenshots hold at that moment; nothing is cached here, so callers get
 * copies.
 */
#include "library/GlimmoraDataSourceHelper.h"

#include <utility>

namespace glimmora {

GlimmoraDataSourceHelper::GlimmoraDataSourceHelper(GlimmoraDataSource::Collaborators collaborators)
    : dataSource_(GlimmoraDataSource::create(std::move(collaborators))) {}

void GlimmoraDataSourceHelper::setDirectoryWithPath(std::string_view path) {
    if (auto directory = dataSource_->directoryForAbsoluteString(path)) dataSource_->selectDirectory(directory);
}

std::vector<std::string> GlimmoraDataSourceHelper::getDirectories() const {
    std::vector<std::string> paths;
    for (const auto& directory : dataSource_->directories().value()) paths.push_back(directory.path);
    return paths;
}

std::optional<std::filesystem::path> GlimmoraDataSourceHelper::topImagePath() const {
    // Copied before it is inspected; front is the newest because lists run newest modification
    // first.
    const auto list = dataSource_->screenshots().value();
    if (!list || list->empty()) return std::nullopt;
    return list->front().url();
}

}  // namespace glimmora
