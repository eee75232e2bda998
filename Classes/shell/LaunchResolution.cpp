// Design size and resolution folder for the window the game launches in.
#include "Classes/shell/LaunchResolution.h"

#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"

LaunchResolution LaunchResolution::choose(const engine::Size& frameSize, bool oldDevice) {
    LaunchResolution r;
    // Compared in float, as the devices do: 1.775 exactly counts as tall.
    const float ratio = frameSize.height / frameSize.width;
    if (ratio >= TALL_RATIO) r.designSize = r.resourceSize = {320, 568};
    if (frameSize.width >= HD_MIN_WIDTH && !oldDevice) {
        r.resourceSize = r.designSize * 2;
        r.resolutionDirectory = "resources-iphonehd";
    }
    r.contentScaleFactor = r.resourceSize.width / r.designSize.width;
    return r;
}

void LaunchResolution::apply() const {
    auto* files = engine::FileUtils::getInstance();
    files->setSearchPaths({"Published-iOS"});
    files->setSearchResolutionsOrder({resolutionDirectory});
    auto* director = engine::Director::getInstance();
    director->setContentScaleFactor(contentScaleFactor);
    director->setDesignResolutionSize(designSize.width, designSize.height,
                                      engine::ResolutionPolicy::SHOW_ALL);
}
