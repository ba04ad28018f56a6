// main.cpp: the application shell: the command line; window, contexts, frame loop, shutdown.

#include "gui/imnodes.h"
#include "gui/implot.h"
#include "main/command_line.h"
#include "main/frame_rest.h"
#include "main/runner.h"
#include "main/update_world.h"
#include "world/document.h"
#include "world/main_menu.h"
#include "world/world.h"

#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl2.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <ctime>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

namespace {
constexpr int base_width = 1280;
constexpr int base_height = 720;
// Room for the world's windows: in a main window of a few pixels ImGui pushes every window off its
// top-left corner.
constexpr int min_width = base_width / 2;
constexpr int min_height = base_height / 2;
constexpr Uint32 minimised_sleep_ms = 10;
constexpr const char* program_title = "Dear ImGui SDL2+OpenGL3 example";

// Without a reachable display SDL falls back to its offscreen or dummy driver, and the program
// would run on in a window nobody sees. Offer SDL only the drivers that show something, so that
// start-up fails and says why. A driver named in SDL_VIDEODRIVER still wins.
void prefer_visible_video_drivers() {
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
        const std::string_view name = SDL_GetVideoDriver(i);
        if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
        if (!drivers.empty()) drivers += ',';
        drivers += name;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

// The refresh period of the display the window is on, as its mode gives it.
Frame_rest::Clock::duration refresh_period(SDL_Window* window) {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) mode.refresh_rate = 0;
    return Frame_rest::period(mode.refresh_rate);
}
} // namespace

int main(int argc, char** argv) {
    //-------------------------------------------------------------------------
    // The command line: the window, or what runs without one
    //-------------------------------------------------------------------------
    const Command_line::Request request = Command_line::parse(argc, argv);
    switch (request.mode) {
    case Command_line::Mode::help:
        std::cout << Command_line::usage();
        return Command_line::exit_ok;
    case Command_line::Mode::version:
        std::cout << Command_line::version() << '\n';
        return Command_line::exit_ok;
    case Command_line::Mode::bad_usage:
        std::cerr << "netsandbox: " << request.error << "\nTry 'netsandbox --help' for more information.\n";
        return Command_line::exit_usage;
    case Command_line::Mode::run:
        return Runner::run(request); // no SDL, no GL: needs no display
    case Command_line::Mode::window:
        break;
    }

    //-------------------------------------------------------------------------
    // Start-up
    //-------------------------------------------------------------------------
    prefer_visible_video_drivers();
    // The main window's close button asks first when there are unsaved changes: SDL_QUIT is left
    // to SIGINT and SIGTERM, which end the program at once.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        std::cout << "Error: " << SDL_GetError() << std::endl;
        return -1;
    }

    const char* glsl_version = "#version 130";
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    const float main_scale = ImGui_ImplSDL2_GetContentScaleForDisplay(0);
    const SDL_WindowFlags window_flags =
        SDL_WindowFlags(SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Window* window = SDL_CreateWindow(program_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          int(float(base_width) * main_scale),
                                          int(float(base_height) * main_scale), window_flags);
    if (window == nullptr) {
        std::cout << "Error: SDL_CreateWindow(): " << SDL_GetError() << std::endl;
        return -1;
    }
    SDL_SetWindowMinimumSize(window, int(float(min_width) * main_scale), int(float(min_height) * main_scale));
    SDL_GLContext gl_context = SDL_GL_CreateContext(window);
    if (gl_context == nullptr) {
        std::cout << "Error: SDL_GL_CreateContext(): " << SDL_GetError() << std::endl;
        return -1;
    }
    SDL_GL_MakeCurrent(window, gl_context);
    SDL_GL_SetSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
#ifdef IMGUI_HAS_DOCK
    io.ConfigFlags |= ImGuiConfigFlags_DockingEnable;
#endif
#ifdef IMGUI_HAS_VIEWPORT
    io.ConfigFlags |= ImGuiConfigFlags_ViewportsEnable;
#endif

    ImNodes::CreateContext();
    ImPlot::CreateContext();

    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.ScaleAllSizes(main_scale);
    style.FontScaleDpi = main_scale;
#ifdef IMGUI_HAS_VIEWPORT
    io.ConfigDpiScaleFonts = true;
    io.ConfigDpiScaleViewports = true;
    // Platform windows look like the main one: square corners, opaque background.
    if (io.ConfigFlags & ImGuiConfigFlags_ViewportsEnable) {
        style.WindowRounding = 0.0f;
        style.Colors[ImGuiCol_WindowBg].w = 1.0f;
    }
#endif

    ImGui_ImplSDL2_InitForOpenGL(window, gl_context);
    ImGui_ImplOpenGL3_Init(glsl_version);

    if (!request.file.empty()) Main_menu::open_at_start(request.file);
    std::string title = program_title;

    const ImVec4 clear_color = ImVec4(0.45f, 0.55f, 0.60f, 1.00f);
    Tick_clock tick_clock; // its first tick measured from here
    bool done = false;
    // The last pass's drawing: until a pass has drawn, fast forward takes its least.
    Frame_rest::Clock::duration drawing = std::chrono::seconds(1);
    int quiet_passes = 0; // in a row, without input or a tick

    //-------------------------------------------------------------------------
    // Frame loop
    //-------------------------------------------------------------------------
    while (!done) {
        const Frame_rest::Clock::time_point pass_start = Frame_rest::Clock::now();
        const Frame_rest::Clock::duration period = refresh_period(window);
        const bool ticked = tick_clock.pass(std::cout, Frame_rest::fast_forward_budget(fast_forward_budget,
                                                                                       period, drawing)) > 0;
        const Frame_rest::Clock::time_point ticks_end = Frame_rest::Clock::now();

        if (World::simulation_speed() == 0.0f && quiet_passes >= Frame_rest::quiet_passes)
            SDL_WaitEventTimeout(nullptr, int(Frame_rest::idle_wait.count()));
        bool input = false;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            input = true;
            ImGui_ImplSDL2_ProcessEvent(&event);
            if (event.type == SDL_QUIT) done = true;
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
                event.window.windowID == SDL_GetWindowID(window))
                Main_menu::request_quit();
        }
        if (Main_menu::quit_confirmed()) done = true;
        quiet_passes = input || ticked ? 0 : quiet_passes + 1;

        if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) {
            SDL_Delay(minimised_sleep_ms);
            continue;
        }

        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        Main_menu::draw();
        World::draw_gui();
        ImGui::Render();
        if (std::string now = Document::window_title(program_title); now != title) {
            title = std::move(now);
            SDL_SetWindowTitle(window, title.c_str());
        }

        glViewport(0, 0, int(io.DisplaySize.x), int(io.DisplaySize.y));
        glClearColor(clear_color.x * clear_color.w, clear_color.y * clear_color.w,
                     clear_color.z * clear_color.w, clear_color.w);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

#ifdef IMGUI_HAS_VIEWPORT
        if (io.ConfigFlags & ImGuiConfigFlags_ViewportsEnable) {
            SDL_Window* backup_current_window = SDL_GL_GetCurrentWindow();
            SDL_GLContext backup_current_context = SDL_GL_GetCurrentContext();
            ImGui::UpdatePlatformWindows();
            ImGui::RenderPlatformWindowsDefault(nullptr, nullptr);
            SDL_GL_MakeCurrent(backup_current_window, backup_current_context);
        }
#endif
        SDL_GL_SwapWindow(window);
        const Frame_rest::Clock::time_point swapped = Frame_rest::Clock::now();
        drawing = swapped - ticks_end;
        std::this_thread::sleep_for(Frame_rest::rest(period, swapped - pass_start));
    }

    //-------------------------------------------------------------------------
    // Shutdown
    //-------------------------------------------------------------------------
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    ImNodes::DestroyContext();
    ImPlot::DestroyContext();
    SDL_GL_DeleteContext(gl_context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
