// Bunnymark: N sprites from one sheet bounce around a window; N grows until a frame no longer
// fits the 16.7 ms budget. Run once through our director and GL ES renderer, once through SDL2's
// renderer (GL ES 2 driver when it has one), and print the sprites per frame for both.
//
// Usage: render_bench [--quick]. Works under a virtual display: xvfb-run -a bin/render_bench
#include <GLES2/gl2.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/Texture2D.h"
#include "engine/render/gles2/GLES2Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "host/desktop/app/DesktopWindow.h"

namespace {

constexpr int WIDTH = 320, HEIGHT = 480;  // window pixels = design points
constexpr int SHEET = 128, CELL = 16, FRAMES = (SHEET / CELL) * (SHEET / CELL);
constexpr double BUDGET_MS = 1000.0 / 60;

// Reads the steady clock, so a change of the system time cannot distort a measurement. Only the
// difference between two readings means anything.
double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A sheet of 64 soft discs of different colours, rows top to bottom, straight alpha.
std::vector<uint8_t> makeSheet() {
    std::vector<uint8_t> rgba(SHEET * SHEET * 4);
    for (int y = 0; y < SHEET; ++y) {
        for (int x = 0; x < SHEET; ++x) {
            // Cells are numbered along each row, then down: pixel x = 20, y = 35 lies in column 1
            // of row 2, so cell 2 * 8 + 1 = 17. The frame-to-rectangle code of both renderers
            // relies on this order.
            const int cell = (y / CELL) * (SHEET / CELL) + x / CELL;
            const float cx = x % CELL + 0.5f - CELL / 2.f, cy = y % CELL + 0.5f - CELL / 2.f;
            // Opacity falls from 1 to 0 over the last pixel of the radius. A pixel 7.5 from the
            // cell's centre gets 8 - 7.5 = 0.5, stored as 127; a corner pixel, about 10.6 away,
            // goes negative and is clamped to 0.
            const float a = std::clamp(CELL / 2.f - std::sqrt(cx * cx + cy * cy), 0.f, 1.f);
            uint8_t* p = &rgba[(y * SHEET + x) * 4];
            // The product is taken before the remainder, so each channel lies in 80..255 and fits
            // a byte. Cell 5 gets red 80 + 185 % 176 = 89.
            p[0] = static_cast<uint8_t>(80 + cell * 37 % 176);
            p[1] = static_cast<uint8_t>(80 + cell * 71 % 176);
            p[2] = static_cast<uint8_t>(80 + cell * 113 % 176);
            p[3] = static_cast<uint8_t>(a * 255);
        }
    }
    return rgba;
}

struct Bunny {
    float x, y, vx, vy;
    int frame;
};

// The same motion for both renderers: gravity, bounces off the floor and the walls.
void moveBunnies(std::vector<Bunny>& bunnies, float dt) {
    for (Bunny& b : bunnies) {
        // y points up, so gravity subtracts: at dt = 1/60 each step takes 10 from vy. The new
        // speed is then used for this step's move.
        b.vy -= 600 * dt;
        b.x += b.vx * dt;
        b.y += b.vy * dt;
        // The clamp goes with the reversal: a bunny left outside could still be outside on the
        // next step and would be turned back towards the wall.
        if (b.x < 0 || b.x > WIDTH) {
            b.vx = -b.vx;
            b.x = std::clamp(b.x, 0.f, static_cast<float>(WIDTH));
        }
        if (b.y < 0) {
            b.y = 0;
            // The rebound speed depends on the frame alone, not on the speed of the fall, so
            // bunnies keep bouncing for as long as the run lasts. Frame 50 leaves the floor at 300
            // + 350 % 300 = 350.
            b.vy = 300 + static_cast<float>(b.frame * 7 % 300);
        }
    }
}

// Brings the list to exactly `count`, growing or shrinking. New bunnies are computed from their
// index alone, so both renderers start from the same set; survivors of a shrink keep their current
// motion.
void addBunnies(std::vector<Bunny>& bunnies, size_t count) {
    while (bunnies.size() < count) {
        const size_t i = bunnies.size();
        // Index 30 gives x = 390 % 320 = 70, y = 210, vx = 130 - 100 = 30 and frame 30. The cast
        // to int comes before the subtraction because an unsigned value below 100 would wrap.
        bunnies.push_back({static_cast<float>(i * 13 % WIDTH), static_cast<float>(i * 7 % HEIGHT),
                           static_cast<float>(static_cast<int>(i * 31 % 200) - 100), 0.f,
                           static_cast<int>(i % FRAMES)});
    }
    bunnies.resize(count);
}

struct Timing {
    double submitMs;  // until the frame is handed to GL (update, draw calls)
    double frameMs;   // the whole frame, including finishing the GPU's work and the swap
};

// Grows N until `frameAt(N)` passes the budget, then narrows down; the largest N within it.
size_t searchSprites(const char* name, const std::function<Timing(size_t)>& frameAt, bool quick,
                     bool bySubmit) {
    // Measures one N, prints its line and tells whether the chosen time exceeds the budget;
    // exactly on budget still counts as fitting.
    auto over = [&](size_t n) {
        const Timing t = frameAt(n);
        const double ms = bySubmit ? t.submitMs : t.frameMs;
        std::printf("  %-12s %8zu sprites: submit %6.2f ms, frame %6.2f ms\n", name, n, t.submitMs,
                    t.frameMs);
        return ms > BUDGET_MS;
    };
    size_t low = 0, high = 1000;
    // Doubles until a count is too slow, leaving `low` as the last count that fitted, or 0. If
    // even 4,096,000 sprites fit, the next doubling passes 2^22 and that count is returned without
    // narrowing.
    while (!over(high)) {
        low = high;
        high *= 2;
        if (high > (1u << 22)) return low;
    }
    const int steps = quick ? 2 : 5;
    // Each step halves the gap while `low` fits and `high` does not. Between 8000 and 16000, five
    // steps leave a gap of 250 and the two quick ones leave 2000; a gap of 100 or less ends the
    // search early.
    for (int i = 0; i < steps && high - low > 100; ++i) {
        const size_t mid = (low + high) / 2;
        if (over(mid)) {
            high = mid;
        } else {
            low = mid;
        }
    }
    return low;
}

// Frames of `frame` for a given N: a few to settle, then the median of the measured ones (the
// machine may be busy with other work now and then).
Timing measure(const std::function<Timing()>& frame, bool quick) {
    const int warmup = quick ? 5 : 15, frames = quick ? 21 : 61;
    for (int i = 0; i < warmup; ++i) frame();
    std::vector<double> submit, whole;
    for (int i = 0; i < frames; ++i) {
        const Timing t = frame();
        submit.push_back(t.submitMs);
        whole.push_back(t.frameMs);
    }
    // Only the middle element has to be in its place, so a partial sort is enough. The frame
    // counts are odd, which makes the middle a real sample: index 10 of 21. The two medians are
    // taken separately and may come from different frames.
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    return {median(submit), median(whole)};
}

// Moves the sprites of a scene with the bunnies' motion, as a game's update would.
class BunnyScene : public engine::Scene {
  public:
    static BunnyScene* create() {
        auto* s = new BunnyScene();
        s->init();
        s->autorelease();
        return s;
    }
    // Keeps sprite i paired with bunny i. The bunnies are resized first because each new sprite
    // reads its frame from the bunny at its own index, and update() later indexes both lists
    // together.
    void setCount(size_t count, engine::Texture2D* sheet) {
        addBunnies(mBunnies, count);
        while (mSprites.size() > count) {
            mSprites.back()->removeFromParent();
            mSprites.pop_back();
        }
        while (mSprites.size() < count) {
            const int frame = mBunnies[mSprites.size()].frame;
            const float cs = engine::Director::getInstance()->getContentScaleFactor();
            // The rectangle is in points, so sheet pixels are divided by the content scale. Frame
            // 17 sits at pixel (16, 32); at scale 2 that becomes (8, 16) with a size of 8.
            engine::Rect rect((frame % (SHEET / CELL)) * CELL / cs,
                              (frame / (SHEET / CELL)) * CELL / cs, CELL / cs, CELL / cs);
            engine::Sprite* s = engine::Sprite::createWithTexture(sheet, rect);
            addChild(s);
            mSprites.push_back(s);
        }
    }
    void update(float dt) override {
        moveBunnies(mBunnies, dt);
        for (size_t i = 0; i < mSprites.size(); ++i) {
            mSprites[i]->setPosition(mBunnies[i].x, mBunnies[i].y);
        }
    }

  private:
    std::vector<Bunny> mBunnies;
    std::vector<engine::Sprite*> mSprites;  // children of this scene, which keeps them
};

// Returns the sprite count found, or 0 if the window or the renderer cannot be set up. The window
// is opened first because the renderer needs its GL context.
size_t runOurs(bool quick) {
    DesktopWindow window;
    DesktopWindow::Config config;
    config.width = WIDTH;
    config.height = HEIGHT;
    config.hidden = true;
    config.vsync = false;
    if (!window.open(config)) return 0;
    auto* director = engine::Director::getInstance();
    auto renderer = std::make_unique<engine::GLES2Renderer>();
    if (!renderer->isReady()) return 0;
    // Ownership moves to the director just below; this plain pointer stays for reading the
    // statistics and must not be used once the director drops the renderer.
    engine::GLES2Renderer* gl = renderer.get();
    director->setRenderer(std::move(renderer));
    director->setFrameSize(WIDTH, HEIGHT);
    director->setDesignResolutionSize(WIDTH, HEIGHT, engine::ResolutionPolicy::SHOW_ALL);

    engine::RefPtr<engine::Texture2D> sheet =
        engine::Texture2D::createWithPixels(SHEET, SHEET, makeSheet());
    BunnyScene* scene = BunnyScene::create();
    scene->scheduleUpdate();
    director->runWithScene(scene);
    director->mainLoop(1.f / 60);

    size_t draws = 0;
    double filled = 0;
    auto frame = [&]() {
        const double start = nowMs();
        director->mainLoop(1.f / 60);
        const double submitted = nowMs();
        // Waits for the GPU to finish, so the frame time covers the drawing itself and not just
        // the queueing of commands.
        glFinish();
        window.swap();
        // Overwritten on every frame, so the figures printed after the search belong to the last N
        // probed, which need not be the N returned.
        draws = gl->getLastDrawCalls();
        filled = gl->getLastFilledPixels();
        return Timing{submitted - start, nowMs() - start};
    };
    auto at = [&](size_t n) {
        scene->setCount(n, sheet.get());
        return measure(frame, quick);
    };
    std::printf("our director + GLES2 renderer:\n");
    const size_t byFrame = searchSprites("ours", at, quick, false);
    std::printf("  (draw calls per frame: %zu, pixels filled per frame: %.0f, %.2fx the window)\n",
                draws, filled, filled / (WIDTH * HEIGHT));
    // The scene, renderer and sheet are let go while the window is still open, because deleting GL
    // objects needs a live context. Closing the window has to stay last.
    director->reset();
    director->setRenderer(nullptr);
    sheet.reset();
    engine::AutoreleasePool::getInstance().clear();
    window.close();
    return byFrame;
}

// The same search on SDL's renderer, with the same motion and sheet. Returns 0 if SDL cannot
// start; `driverName` is set only once a renderer exists.
size_t runSdl(bool quick, std::string& driverName) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    // SDL 2 leaves batching off by default when a driver is requested by hint, so it is asked for
    // here. The hints must be set before the renderer is created.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
    SDL_Window* window =
        SDL_CreateWindow("render_bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, WIDTH,
                         HEIGHT, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "render_bench: no SDL renderer: %s\n", SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        return 0;
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);
    driverName = info.name;
    std::vector<uint8_t> pixels = makeSheet();
    // The surface uses the memory of `pixels` without copying it, so the vector must outlive it.
    // The texture made next has its own copy, and the surface can then be freed.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), SHEET, SHEET, 32,
                                                              SHEET * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_Texture* sheet = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    SDL_SetTextureBlendMode(sheet, SDL_BLENDMODE_BLEND);

    std::vector<Bunny> bunnies;
    auto frame = [&]() {
        const double start = nowMs();
        moveBunnies(bunnies, 1.f / 60);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const Bunny& b : bunnies) {
            // Same placement as the sprites: centred on the point, y up.
            const SDL_Rect src{(b.frame % (SHEET / CELL)) * CELL, (b.frame / (SHEET / CELL)) * CELL,
                               CELL, CELL};
            // SDL's y runs down from the top: a bunny at y = 100 gets its top edge at 480 - 100 -
            // 8 = 372.
            const SDL_FRect dst{b.x - CELL / 2.f, HEIGHT - b.y - CELL / 2.f, CELL, CELL};
            SDL_RenderCopyF(renderer, sheet, &src, &dst);
        }
        // Batched commands would otherwise wait until the present call, and the submit time would
        // miss the draw calls.
        SDL_RenderFlush(renderer);
        const double submitted = nowMs();
        glFinish();
        SDL_RenderPresent(renderer);
        return Timing{submitted - start, nowMs() - start};
    };
    auto at = [&](size_t n) {
        addBunnies(bunnies, n);
        return measure(frame, quick);
    };
    std::printf("SDL2 renderer (%s):\n", info.name);
    const size_t byFrame = searchSprites("SDL2", at, quick, false);
    SDL_DestroyTexture(sheet);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return byFrame;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    // Passes on only errors, to stderr, so log lines do not mix with the results on stdout.
    engine::setLogSink([](engine::LogLevel level, const std::string& line) {
        if (level == engine::LogLevel::ERROR) std::fprintf(stderr, "%s\n", line.c_str());
    });
    const size_t ours = runOurs(quick);
    std::string driver = "?";
    const size_t sdl = runSdl(quick, driver);
    SDL_Quit();
    // A count of 0 stands for a run without a result; leaving here also keeps the ratio below from
    // dividing by zero.
    if (ours == 0 || sdl == 0) {
        std::fprintf(stderr, "render_bench: a renderer could not run\n");
        return 1;
    }
    std::printf("\nsprites per frame within %.1f ms (%dx%d px, %dx%d px sprites, one sheet):\n",
                BUDGET_MS, WIDTH, HEIGHT, CELL, CELL);
    std::printf("  ours (director + GLES2Renderer): %zu\n", ours);
    std::printf("  SDL2 renderer (%s):       %zu\n", driver.c_str(), sdl);
    // The goal is only reported: the exit status is 0 whether or not it is met.
    std::printf("  goal ours >= SDL2's: %s (%.2fx)\n", ours >= sdl ? "met" : "NOT met",
                static_cast<double>(ours) / static_cast<double>(sdl));
    return 0;
}
