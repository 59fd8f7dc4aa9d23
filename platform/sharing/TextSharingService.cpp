/*
 * Runs a text service through its in-process action or a spawned command, and lists the services
 * available for text.
 */
#include "platform/sharing/TextSharingService.h"

#include "platform/sharing/ApplicationsForFile.h"
#include "platform/sharing/ServiceLauncher.h"

namespace glimmora::sharing {

bool TextSharingService::perform(std::string_view text) const {
    if (action) return action(text);
    // An empty arguments function gives false here, where calling it would throw.
    return arguments && ServiceLauncher::launch(arguments(text));
}

std::vector<TextSharingService> textSharingServices() {
    std::vector<TextSharingService> services;
    if (const auto program = findExecutable("xdg-email")) {
        TextSharingService email;
        email.id = "email";
        email.title = "Email";
        email.iconName = "mail-message-new";
        // The path is captured by value because the lambda outlives this function.
        email.arguments = [program = program->string()](std::string_view text) {
            return std::vector<std::string>{program, "--body", std::string(text)};
        };
        services.push_back(std::move(email));
    }
    return services;
}

}  // namespace glimmora::sharing
