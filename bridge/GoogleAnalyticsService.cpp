// Screen tracking bridge.
#include "bridge/GoogleAnalyticsService.h"

#include "engine/base/Log.h"
#include "engine/host/JniHelper.h"

// Writes the screen name to the engine log before the host call, so the log has it whatever the
// host does.
void GoogleAnalyticsService::sendScreenName(const std::string& name) {
    engine::logInfo("GoogleAnalyticsService::sendScreenName %s", name.c_str());
    engine::JniHelper::callStaticVoidMethod(GOOGLE_ANALYTICS_CLASS, "sendScreenName",
                                            "(Ljava/lang/String;)V", name);
}
