// The smallest SDL2 + OpenGL ES 2 program worth comparing the game with: a window, a context, a
// clear and one textured quad a frame at 60 frames a second, and the game's --stats figures
// (first frame, process CPU per frame) in the same words, so the desktop benchmark reads both.
//
// Usage: desktop_peer [WxH]. Runs until the window is closed (SIGTERM closes it too).
#include <GLES2/gl2.h>
#include <SDL.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// This clock counts the CPU time of all the process's threads, so time spent in sleep_for adds
// nothing, while work done on other threads of this process is included.
double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The launcher's start (nanoseconds on the steady clock), else now.
double launchTime() {
    const char* env = std::getenv("DP_LAUNCH_CLOCK_NS");
    const double now = steadySeconds();
    if (!env || !*env) return now;
    // The value is in nanoseconds, so 5000000000 becomes 5.0 seconds. Text that isn't a number
    // parses as 0 and fails the t > 0 test, and a time later than now is refused too, so the
    // first-frame figure can't come out negative.
    const double t = std::strtod(env, nullptr) * 1e-9;
    return t > 0 && t <= now ? t : now;
}

GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

const char* VERTEX = R"(
attribute vec2 aPosition;
attribute vec2 aTexCoord;
varying mediump vec2 vTexCoord;
void main() {
    gl_Position = vec4(aPosition, 0.0, 1.0);
    vTexCoord = aTexCoord;
}
)";

const char* FRAGMENT = R"(
precision mediump float;
uniform sampler2D uTexture;
varying mediump vec2 vTexCoord;
void main() {
    gl_FragColor = texture2D(uTexture, vTexCoord);
}
)";

}  // namespace

int main(int argc, char** argv) {
    const double start = launchTime();
    int width = 576, height = 1024;
    // Both numbers must be read: "800x600" gives 2, while "800" gives 1 and ends with the usage
    // line and exit code 2. Without an argument the 576 x 1024 default stays.
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "usage: desktop_peer [WxH]\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "desktop_peer: no video: %s\n", SDL_GetError());
        return 1;
    }
    // The context attributes must be set before the window is created, because SDL uses them to
    // choose the window's pixel format.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window =
        SDL_CreateWindow("desktop_peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                         height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    // A failed window also leaves the context null, so the one check below covers both failures.
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "desktop_peer: no GL ES 2.0 context: %s\n", SDL_GetError());
        return 1;
    }
    // With interval 0 the swap doesn't wait for the display's refresh, so the sleep at the end of
    // the loop sets the pace.
    SDL_GL_SetSwapInterval(0);

    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, VERTEX));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, FRAGMENT));
    // Attribute locations take effect at link time, so both are bound before glLinkProgram. The
    // drawing loop relies on 0 being the position and 1 the texture coordinate.
    glBindAttribLocation(program, 0, "aPosition");
    glBindAttribLocation(program, 1, "aTexCoord");
    glLinkProgram(program);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uTexture"), 0);

    // A 64x64 checker texture on a quad of a quarter of the window.
    std::vector<unsigned char> pixels(64 * 64 * 4);
    for (int i = 0; i < 64 * 64; ++i) {
        // Squares are 8 pixels wide: i = 8 is column 8, row 0, giving 1 + 0, odd, so off; i = 520
        // is column 8, row 8, giving 1 + 1, even, so on.
        const bool on = ((i % 64) / 8 + (i / 64) / 8) % 2 == 0;
        pixels[i * 4 + 0] = on ? 240 : 40;
        pixels[i * 4 + 1] = 120;
        pixels[i * 4 + 2] = on ? 40 : 240;
        pixels[i * 4 + 3] = 255;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Only level 0 is uploaded, and the default minifying filter expects mipmaps, so without this
    // line the texture would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);

    constexpr double FRAME = 1.0 / 60;
    constexpr int WARMUP = 60;
    double nextFrame = steadySeconds();
    double steadyCpuStart = 0;
    long frames = 0;
    bool running = true;
    while (running) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) running = false;
        }
        // The quad slides right for 120 frames, then jumps back: frame 0 has x = -0.5, frame 60
        // has -0.25, and frame 119 just under 0.
        const float t = static_cast<float>(frames % 120) / 120.f;
        const float x = -0.5f + t * 0.5f;
        // Position and texture coordinate of the four corners, as a strip.
        const float quad[] = {x, -0.25f, 0, 1, x + 0.5f, -0.25f, 1, 1,
                              x, 0.25f,  0, 0, x + 0.5f, 0.25f,  1, 0};
        glClearColor(0.1f, 0.1f, 0.2f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // No buffer is bound, so GL reads straight from quad, which must stay alive until
        // glDrawArrays. The stride of 16 bytes is four floats a corner, with the texture
        // coordinate starting two floats in.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, quad);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, quad + 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        SDL_GL_SwapWindow(window);
        ++frames;
        if (frames == 1) {
            std::fprintf(stderr, "stats: first frame after %.0f ms\n",
                         (steadySeconds() - start) * 1000);
        }
        // The CPU baseline is taken after 60 frames, which keeps startup and the first draws out
        // of the average.
        if (frames == WARMUP) steadyCpuStart = processCpuSeconds();
        nextFrame += FRAME;
        const double now = steadySeconds();
        // A loop more than one frame late restarts its schedule from now instead of rushing out
        // frames to catch up. With nextFrame at 10.000 and now at 10.050, it becomes 10.050; a
        // smaller lag is kept and made up by shorter sleeps.
        if (nextFrame < now - FRAME) nextFrame = now;
        if (nextFrame > now)
            std::this_thread::sleep_for(std::chrono::duration<double>(nextFrame - now));
    }
    const long steady = frames - WARMUP;
    // The frame count includes the warm-up but the average doesn't: 0.6 CPU seconds over 360
    // frames is divided by 300, giving 2.00 ms. Closing within the first 60 frames prints 0.00, as
    // there is nothing to average.
    std::fprintf(stderr, "stats: %ld frames, process cpu %.2f ms per frame\n", frames,
                 steady > 0 ? (processCpuSeconds() - steadyCpuStart) * 1000 / steady : 0.0);
    // GL objects are deleted while their context is still current, then the context goes before
    // its window.
    glDeleteTextures(1, &texture);
    glDeleteProgram(program);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
