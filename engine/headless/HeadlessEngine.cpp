// The engine without a window.
#include "engine/headless/HeadlessEngine.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "engine/base/PerThread.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/io/KeyValueStore.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/RecordingAudioEngine.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "engine/render/NullRenderer.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

// Folders of one process never meet, whichever thread or fixture makes them.
std::atomic<unsigned> sFolderCount{0};

}  // namespace

// The constructor points the engine's singletons where the config asks, keeping the old log sink,
// resource root and search lists in members, and ends with resetDirector(). The destructor tests
// the same flags to undo what was set up. Log lines pass through the installed sink into mErrors
// and mLines, which logged() searches. The static stepping calls work on the calling thread's
// director, so an object should be built, used and destroyed on one thread.
HeadlessEngine::HeadlessEngine() : HeadlessEngine(Config{}) {}

HeadlessEngine::HeadlessEngine(const Config& config) : mConfig(config) {
    // The clock is a member, so this pointer is good only while the object lives; the destructor
    // sets nullptr in its place.
    if (config.manualClock) Clock::setCurrent(&mClock);
    if (config.captureErrors || config.captureAll || config.echoErrors) {
        mSinkInstalled = true;
        // The sink holds `this`, so it must be taken out before the object goes. With captureAll
        // and captureErrors both on, an error line lands in both lists.
        LogSink capture = [this](LogLevel level, const std::string& text) {
            if (mConfig.captureAll) mLines.push_back(text);
            if (level != LogLevel::ERROR) return;
            // At the limit later errors are dropped and the earliest kept; with maxErrors 2 a
            // third error is not stored but can still be echoed.
            if (mConfig.captureErrors && mErrors.size() < mConfig.maxErrors) {
                mErrors.push_back(text);
            }
            if (mConfig.echoErrors) std::fprintf(stderr, "%s\n", text.c_str());
        };
        // On the main thread the process's sink, as tests expect of lines from helper threads;
        // elsewhere the thread's own, so that games side by side keep their lines apart.
        mThreadSink = !isMainThread();
        // Each setter hands back the sink it replaces, and mThreadSink tells the destructor which
        // of the two must restore it.
        mPreviousSink =
            mThreadSink ? setThreadLogSink(std::move(capture)) : setLogSink(std::move(capture));
    }

    FileUtils* files = FileUtils::getInstance();
    if (!config.writablePrefix.empty()) {
        // With prefix "t", process id 40 and a counter at 0 the folder is "t_40_0", and the next
        // one ends in "_1".
        mWritableDir =
            fs::temp_directory_path() / (config.writablePrefix + "_" + std::to_string(getpid()) +
                                         "_" + std::to_string(sFolderCount.fetch_add(1)));
        std::error_code ec;
        // An earlier process with the same id may have left this folder behind. The next call
        // overwrites `ec`, so only a failure to create is logged.
        fs::remove_all(mWritableDir, ec);
        fs::create_directories(mWritableDir, ec);
        if (ec) {
            logError("cannot create the folder \"%s\": %s", mWritableDir.c_str(),
                     ec.message().c_str());
        }
        files->setWritablePath(mWritableDir.string() + "/");
        if (config.store) {
            KeyValueStore::getInstance()->open((mWritableDir / "store.sqlite").string());
        }
    }
    // The optional counts as set even when it holds "". The old values are read before any is
    // replaced.
    if (config.resourceRoot) {
        mPreviousRoot = files->getResourceRoot();
        mPreviousSearchPaths = files->getSearchPaths();
        mPreviousResolutionOrder = files->getSearchResolutionsOrder();
        const bool own = config.resourcesInWritableDir && !mWritableDir.empty();
        files->setResourceRoot(own ? mWritableDir.string() : *config.resourceRoot);
        files->setSearchPaths(config.searchPaths);
        files->setSearchResolutionsOrder(config.resolutionOrder);
    }
    if (config.recordingAudio) {
        auto audio = std::make_unique<RecordingAudioEngine>();
        // Ownership moves to AudioEngine on the next line; mAudio is a borrowed pointer, valid
        // while that instance stays installed.
        mAudio = audio.get();
        AudioEngine::setInstance(std::move(audio));
    }
    resetDirector();
}

HeadlessEngine::~HeadlessEngine() {
    Director* director = Director::getInstance();
    // The teardown goes from users to what they use: the director's scenes, then pooled objects,
    // then the frame and texture caches.
    director->reset();
    if (auto* null = dynamic_cast<NullRenderer*>(director->getRenderer())) {
        null->setRecordQuads(true);
    }
    AutoreleasePool::getInstance().clear();
    SpriteFrameCache::destroyInstance();
    TextureCache::destroyInstance();
    if (mAudio) AudioEngine::setInstance(nullptr);
    // The store lies inside the writable folder, so it is closed before the folder is removed
    // below.
    if (mConfig.store && !mWritableDir.empty()) KeyValueStore::getInstance()->close();
    if (mConfig.resourceRoot) {
        FileUtils* files = FileUtils::getInstance();
        files->setResourceRoot(mPreviousRoot);
        files->setSearchPaths(mPreviousSearchPaths);
        files->setSearchResolutionsOrder(mPreviousResolutionOrder);
    }
    // A flag is needed because the previous sink may itself be empty, which would look the same as
    // none installed.
    if (mSinkInstalled) {
        if (mThreadSink) {
            setThreadLogSink(std::move(mPreviousSink));
        } else {
            setLogSink(std::move(mPreviousSink));
        }
    }
    if (mConfig.manualClock) Clock::setCurrent(nullptr);
    if (!mWritableDir.empty()) {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(mWritableDir, ignored);
    }
}

void HeadlessEngine::resetDirector() {
    Director* director = Director::getInstance();
    director->reset();
    // Both sides must be positive; a width of 480 with height 0 leaves the size from reset().
    if (mConfig.designWidth > 0 && mConfig.designHeight > 0) {
        director->setDesignResolutionSize(mConfig.designWidth, mConfig.designHeight,
                                          ResolutionPolicy::SHOW_ALL);
    }
    director->setDrawingEnabled(mConfig.drawing);
    if (auto* null = dynamic_cast<NullRenderer*>(director->getRenderer())) {
        // With drawing off, recordQuads has no effect.
        null->setRecordQuads(mConfig.drawing && mConfig.recordQuads);
    }
    AutoreleasePool::getInstance().clear();
}

Director* HeadlessEngine::director() {
    return Director::getInstance();
}

void HeadlessEngine::advance(double seconds) {
    Director::getInstance()->advance(static_cast<float>(seconds));
}

void HeadlessEngine::frame() {
    Director::getInstance()->advance(1.0f / 60);
}

bool HeadlessEngine::logged(const std::string& text) const {
    // With captureAll an error is in both lists, so it can still be found after clearErrors()
    // until clearLines() runs too. An empty `text` matches as soon as one line is held.
    for (const auto* list : {&mErrors, &mLines}) {
        for (const std::string& line : *list) {
            if (line.find(text) != std::string::npos) return true;
        }
    }
    return false;
}

}  // namespace engine
