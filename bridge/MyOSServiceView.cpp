// The parts of the OS services bridge that read the director's resolution.
#include "bridge/MyOSService.h"
#include "engine/core/Director.h"

engine::Rect MyOSService::convertScenePointSize2NativeRect(const engine::Vec2& position,
                                                           const engine::Size& size) {
    engine::Director* director = engine::Director::getInstance();
    return convertScenePointSize2NativeRect(position, size, director->getDesignResolutionSize(),
                                            director->getFrameSize());
}

engine::Size MyOSService::currentFrameSize() {
    return engine::Director::getInstance()->getFrameSize();
}
