// droppiece-webview: the desktop game's web views in WebKitGTK, in a process of their own so GTK
// stays out of the game's. Speaks the line protocol of host/WebViewProtocol.h on stdin/stdout.
// Every navigation but the page the game opened is first put to the game, which answers
// handled (the view does nothing) or load; only http and https addresses are ever loaded.
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "host/WebViewProtocol.h"

namespace {

namespace wp = WebViewProtocol;

// One open web view. The window contains the web widget, so destroying the window takes both; the
// pointers here hold no references of their own.
struct View {
    int id = 0;
    GtkWidget* window = nullptr;
    WebKitWebView* web = nullptr;
    // The address the game opened: its first navigation needs no question (as on a phone).
    std::string approved;
    // Set by a failed load and cleared when the next one starts. WebKit signals the end of a load
    // after a failure too, and this keeps that from being reported as "loaded".
    bool failed = false;
};

// A navigation waiting for the game's answer.
struct Ask {
    int view = 0;
    WebKitPolicyDecision* decision = nullptr;  // one reference held; none for a `go` the view
                                               // could not navigate to
    std::string url;
    bool newWindow = false;
};

// Open views by the id the game chose. Signal handlers carry that id, not a pointer, and look the
// view up here, so a late signal for a closed view finds nothing.
std::map<int, View> sViews;
std::map<long, Ask> sAsks;
// Counts up and is not reused, so a late answer cannot hit another question. It starts at 1
// because answer() rejects 0, which is also what atol gives for text without a number.
long sNextAsk = 1;
// The protocol's output: the original stdout. Anything else that writes to stdout (a library's
// stray message) goes to stderr instead, so it cannot break a line of ours.
FILE* sOut = nullptr;
// The bytes of a line whose newline has not arrived yet; they carry over from one read to the
// next.
std::string sInput;
bool sSkippingLongLine = false;

// Flushes after each line: stdio buffers a pipe in full blocks, and the game would otherwise wait
// for a message still held here.
void send(std::string_view command, const std::vector<std::string>& fields) {
    const std::string text = wp::line(command, fields);
    std::fwrite(text.data(), 1, text.size(), sOut);
    std::fflush(sOut);
}

// View 0 is used where a command is refused without tying the error to a view.
void sendError(int view, const std::string& text) {
    send("error", {std::to_string(view), text});
}

// Returns null for an unknown id. The pointer stays good until that view is erased; adding or
// removing other views does not move map entries.
View* findView(int id) {
    auto it = sViews.find(id);
    return it == sViews.end() ? nullptr : &it->second;
}

// Accepts an optional minus and digits, nine characters at most, so the largest value, 999999999,
// fits an int and atoi cannot overflow. A lone "-" is refused. `out` is written only on success.
bool toInt(const std::string& text, int& out) {
    if (text.empty() || text.size() > 9) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    for (size_t k = i; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9') return false;
    }
    out = std::atoi(text.c_str());
    return true;
}

// "RRGGBBAA"
bool toColour(const std::string& text, GdkRGBA& out) {
    if (text.size() != 8) return false;
    double parts[4];
    for (int i = 0; i < 4; ++i) {
        unsigned value = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = text[static_cast<size_t>(i * 2 + k)];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : -1;
            if (d < 0) return false;
            value = value * 16 + static_cast<unsigned>(d);
        }
        // Two hex digits make one channel from 0 to 1: "80" is 8 * 16 + 0 = 128, and 128 / 255 is
        // about 0.5.
        parts[i] = value / 255.0;
    }
    out = {parts[0], parts[1], parts[2], parts[3]};
    return true;
}

// "2", "1.5": digits with at most one point, 0.25 to 8.
bool toZoom(const std::string& text, double& out) {
    if (text.empty() || text.size() > 8) return false;
    int points = 0;
    for (char c : text) {
        if (c == '.') {
            ++points;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    if (points > 1 || text.front() == '.' || text.back() == '.') return false;
    // Reads the point as the decimal sign in every locale. Plain strtod follows the locale GTK
    // sets up, and where that uses a comma "1.5" would stop at 1.
    out = g_ascii_strtod(text.c_str(), nullptr);
    return out >= 0.25 && out <= 8;
}

// Settles the view's open questions as "do nothing" and releases the reference each one held.
// Answers that arrive for them later find no entry and are dropped.
void dropAsksOf(int view) {
    for (auto it = sAsks.begin(); it != sAsks.end();) {
        if (it->second.view == view) {
            if (it->second.decision != nullptr) {
                webkit_policy_decision_ignore(it->second.decision);
                g_object_unref(it->second.decision);
            }
            it = sAsks.erase(it);
        } else {
            ++it;
        }
    }
}

// Returning TRUE tells WebKit that the decision is taken care of here, even when it is made later.
// Responses are settled at once; a navigation is either the approved one or waits in sAsks until
// answer() settles it.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
    const int id = GPOINTER_TO_INT(data);
    View* view = findView(id);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // What a page cannot show is not saved either: a view downloads nothing.
        if (webkit_response_policy_decision_is_mime_type_supported(
                WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
            sendError(id, "a page sent something a view cannot show: not kept");
        }
        return TRUE;
    }
    // Without a view there is nobody to ask about, so the navigation is dropped.
    if (view == nullptr) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string url = uri ? uri : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !view->approved.empty() &&
        url == view->approved) {
        // The approval is used up by one navigation. If the page later leads to the same address
        // again, the game is asked.
        view->approved.clear();
        if (wp::isWebAddress(url)) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }
    const long ask = sNextAsk++;
    // WebKit drops its own reference once the handler returns, while the answer comes later
    // through stdin. This reference keeps the decision alive until answer() or dropAsksOf()
    // releases it.
    g_object_ref(decision);
    sAsks[ask] = {id, decision, url, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION};
    send("nav", {std::to_string(ask), std::to_string(id), url});
    return TRUE;
}

// Reports a finished load with the address the view ended on, which after a redirect differs from
// the one opened.
void onLoadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer data) {
    View* view = findView(GPOINTER_TO_INT(data));
    if (view == nullptr) return;
    if (event == WEBKIT_LOAD_STARTED) view->failed = false;
    if (event != WEBKIT_LOAD_FINISHED || view->failed) return;
    const gchar* uri = webkit_web_view_get_uri(web);
    send("loaded", {std::to_string(view->id), uri ? uri : ""});
}

// Reports the failure and marks the view so that the finish signal stays quiet. Returning FALSE
// leaves WebKit's own handling of the failure in place.
gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    View* view = findView(GPOINTER_TO_INT(data));
    if (view == nullptr) return FALSE;
    // A navigation the game answered "handled" interrupts the load: no fault.
    if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
        return FALSE;
    }
    view->failed = true;
    sendError(view->id, std::string("cannot load ") + (uri ? uri : "") + ": " +
                            (error ? error->message : "unknown error"));
    return FALSE;
}

// Links that ask for a new window stay in this view (through the game, as every link).
GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    // Null means that no new view is made. Such links reach the game as new-window questions in
    // onDecidePolicy, and answer() loads the accepted ones in the same view.
    return nullptr;
}

// The questions go first, while their web view still exists, and the map entry last, since `view`
// points into it. An unknown id does nothing, which openView relies on.
void closeView(int id) {
    View* view = findView(id);
    if (view == nullptr) return;
    dropAsksOf(id);
    gtk_widget_destroy(view->window);
    sViews.erase(id);
}

void openView(const std::vector<std::string>& f) {
    int id, x, y, w, h;
    GdkRGBA colour;
    double zoom = 0;
    // The field count is tested first because the later tests index into `f`. Everything is
    // checked before the old view is touched, so a bad command leaves it open.
    if (f.size() != 8 || !toInt(f[0], id) || !toInt(f[1], x) || !toInt(f[2], y) ||
        !toInt(f[3], w) || !toInt(f[4], h) || w <= 0 || h <= 0 || !toColour(f[5], colour) ||
        !toZoom(f[6], zoom)) {
        sendError(0, "open: expected VIEW X Y W H RRGGBBAA ZOOM URL");
        return;
    }
    const std::string& url = f[7];
    if (!wp::isWebAddress(url)) {
        sendError(id, "open: not an http or https address: " + url);
        return;
    }
    // Opening an id already in use replaces that view and drops its questions.
    closeView(id);
    // Made once and shared by all views. Being ephemeral it stores nothing on disk, but cookies
    // and the like last from one view to the next until the process ends.
    static WebKitWebContext* context = webkit_web_context_new_ephemeral();
    View view;
    view.id = id;
    view.web = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    WebKitSettings* settings = webkit_web_view_get_settings(view.web);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_web_view_set_background_color(view.web, &colour);
    webkit_web_view_set_zoom_level(view.web, zoom);
    // An undecorated window placed exactly over the game's frame.
    view.window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_title(GTK_WINDOW(view.window), "Drop Piece");
    gtk_window_move(GTK_WINDOW(view.window), x, y);
    // The request is the least size the window may take, the resize its actual size.
    gtk_widget_set_size_request(view.window, w, h);
    gtk_window_resize(GTK_WINDOW(view.window), w, h);
    gtk_container_add(GTK_CONTAINER(view.window), GTK_WIDGET(view.web));
    g_signal_connect(view.web, "decide-policy", G_CALLBACK(onDecidePolicy), GINT_TO_POINTER(id));
    g_signal_connect(view.web, "load-changed", G_CALLBACK(onLoadChanged), GINT_TO_POINTER(id));
    g_signal_connect(view.web, "load-failed", G_CALLBACK(onLoadFailed), GINT_TO_POINTER(id));
    g_signal_connect(view.web, "create", G_CALLBACK(onCreate), GINT_TO_POINTER(id));
    // The approval and the map entry must be in place before the load starts: onDecidePolicy finds
    // the view by id, drops navigations of unknown views and questions the game about unapproved
    // ones.
    view.approved = url;
    // The map keeps a copy; later changes have to go through findView, not through this local.
    sViews[id] = view;
    gtk_widget_show_all(view.window);
    webkit_web_view_load_uri(view.web, url.c_str());
}

// `view` is looked up last in the condition, so it is set only when the numbers are good.
void moveView(const std::vector<std::string>& f) {
    int id, x, y, w, h;
    View* view = nullptr;
    if (f.size() != 5 || !toInt(f[0], id) || !toInt(f[1], x) || !toInt(f[2], y) ||
        !toInt(f[3], w) || !toInt(f[4], h) || w <= 0 || h <= 0 ||
        (view = findView(id)) == nullptr) {
        sendError(0, "move: expected an open VIEW X Y W H");
        return;
    }
    gtk_window_move(GTK_WINDOW(view->window), x, y);
    // The size request has to change before the resize. When shrinking from 400 to 300 wide, the
    // old request would still hold the window at 400.
    gtk_widget_set_size_request(view->window, w, h);
    gtk_window_resize(GTK_WINDOW(view->window), w, h);
}

// Carries out the game's verdict on one question. Each question can be answered once; a second
// answer finds no entry and is ignored.
void answer(const std::vector<std::string>& f) {
    long ask = 0;
    if (f.size() != 2 || (f[1] != "handled" && f[1] != "load") ||
        (ask = std::atol(f[0].c_str())) <= 0) {
        sendError(0, "answer: expected ASK handled|load");
        return;
    }
    auto it = sAsks.find(ask);
    if (it == sAsks.end()) return;  // its view has gone
    // The copy takes over the reference held by the entry, which is erased before WebKit is
    // called. From here each path with a decision must reach the unref at the end.
    Ask pending = it->second;
    sAsks.erase(it);
    View* view = findView(pending.view);
    const bool load = f[1] == "load";
    // A question from go() about an address that is not http or https. There is no decision to
    // settle or release, and "load" gets an error instead of a page.
    if (pending.decision == nullptr) {
        if (load)
            sendError(pending.view, "not an http or https address: not loaded: " + pending.url);
        return;
    }
    if (load && !wp::isWebAddress(pending.url)) {
        // The game let it through, but a view loads web pages only.
        sendError(pending.view, "not an http or https address: not loaded: " + pending.url);
        webkit_policy_decision_ignore(pending.decision);
    } else if (load && pending.newWindow && view != nullptr) {
        // The new-window request itself is refused and its address loaded in the same view.
        // Marking it approved first keeps the game from being asked twice about one link.
        webkit_policy_decision_ignore(pending.decision);
        view->approved = pending.url;
        webkit_web_view_load_uri(view->web, pending.url.c_str());
    } else if (load) {
        webkit_policy_decision_use(pending.decision);
    } else {
        webkit_policy_decision_ignore(pending.decision);
    }
    g_object_unref(pending.decision);
}

// Navigates an open view at the game's request. A web address raises the usual policy question, so
// the page loads only after the game answers "load".
void go(const std::vector<std::string>& f) {
    int id;
    View* view = nullptr;
    if (f.size() != 2 || !toInt(f[0], id) || (view = findView(id)) == nullptr) {
        sendError(0, "go: expected an open VIEW and a URL");
        return;
    }
    if (!wp::isWebAddress(f[1])) {
        // WebKit runs some schemes (javascript:) without a navigation to decide on: the
        // question is put to the game here, and whatever it answers nothing is loaded.
        const long ask = sNextAsk++;
        sAsks[ask] = {id, nullptr, f[1], false};
        send("nav", {std::to_string(ask), std::to_string(id), f[1]});
        return;
    }
    // Not approved: the navigation is put to the game like a link of the page.
    webkit_web_view_load_uri(view->web, f[1].c_str());
}

// What onClicked needs for its reply. It holds the id, not the View, because the view may be
// closed before the script ends; onClicked deletes it.
struct ClickJob {
    int view;
    std::string element;
};

// A script error leaves no value, so it is reported as "missing", just like an element that is not
// on the page.
void onClicked(GObject* source, GAsyncResult* result, gpointer data) {
    auto* job = static_cast<ClickJob*>(data);
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    const bool found = value != nullptr && jsc_value_to_boolean(value);
    if (value) g_object_unref(value);
    if (error) g_error_free(error);
    send("clicked", {std::to_string(job->view), job->element, found ? "ok" : "missing"});
    delete job;
}

// Runs a small script in the page and replies later, from onClicked. An empty element id passes
// the character check but matches no element, so it also comes back as "missing".
void click(const std::vector<std::string>& f) {
    int id;
    View* view = nullptr;
    if (f.size() != 2 || !toInt(f[0], id) || (view = findView(id)) == nullptr) {
        sendError(0, "click: expected an open VIEW and an ELEMENT id");
        return;
    }
    // Element ids of letters, digits, '-' and '_' only: the id goes into the script as it is.
    for (char c : f[1]) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) {
            // A well-formed command with an unusable id still gets its "clicked" reply, so the
            // game is not left waiting for one.
            send("clicked", {f[0], f[1], "missing"});
            return;
        }
    }
    const std::string script = "(function(){var e=document.getElementById('" + f[1] +
                               "');if(!e)return false;e.click();return true;})()";
    // The -1 says that the script ends at its null byte; the null world name runs it in the page's
    // own script world.
    webkit_web_view_evaluate_javascript(view->web, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        onClicked, new ClickJob{id, f[1]});
}

// Carries the view's id and the target path to onSnapshot, which deletes it.
struct SnapshotJob {
    int view;
    std::string path;
};

// If WebKit yields no picture, an error line with the reason comes before the "failed" reply. If
// only writing the PNG fails, there is just the "failed" reply.
void onSnapshot(GObject* source, GAsyncResult* result, gpointer data) {
    auto* job = static_cast<SnapshotJob*>(data);
    GError* error = nullptr;
    cairo_surface_t* surface =
        webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    bool ok = false;
    if (surface != nullptr) {
        ok = cairo_surface_write_to_png(surface, job->path.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
    }
    if (error) {
        sendError(job->view, std::string("snapshot: ") + error->message);
        g_error_free(error);
    }
    send("snapshot", {std::to_string(job->view), job->path, ok ? "ok" : "failed"});
    delete job;
}

// Captures the part of the page now visible in the view, not its full length. The file is written
// in onSnapshot, so the game should wait for the reply before reading it.
void snapshot(const std::vector<std::string>& f) {
    int id;
    View* view = nullptr;
    if (f.size() != 2 || !toInt(f[0], id) || (view = findView(id)) == nullptr || f[1].empty()) {
        sendError(0, "snapshot: expected an open VIEW and a PATH");
        return;
    }
    webkit_web_view_get_snapshot(view->web, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                 WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, onSnapshot,
                                 new SnapshotJob{id, f[1]});
}

// The ids are collected first because closeView erases from sViews, which would invalidate the
// iterator of a loop over it.
void quit() {
    std::vector<int> ids;
    for (const auto& entry : sViews) ids.push_back(entry.first);
    for (int id : ids) closeView(id);
    gtk_main_quit();
}

// Most commands check their own fields. "close" and "quit" are checked here, so with wrong fields
// they end up as unknown commands.
void handleLine(const std::string& text) {
    std::string command;
    std::vector<std::string> fields;
    if (!wp::parse(text, command, fields)) {
        sendError(0, "a line that does not parse was ignored");
        return;
    }
    int id = 0;
    if (command == "open") {
        openView(fields);
    } else if (command == "move") {
        moveView(fields);
    } else if (command == "close" && fields.size() == 1 && toInt(fields[0], id)) {
        closeView(id);
    } else if (command == "answer") {
        answer(fields);
    } else if (command == "go") {
        go(fields);
    } else if (command == "click") {
        click(fields);
    } else if (command == "snapshot") {
        snapshot(fields);
    } else if (command == "quit" && fields.empty()) {
        quit();
    } else {
        sendError(0, "unknown command \"" + command + "\"");
    }
}

// A read may bring part of a line or several lines, so the bytes are gathered until a newline. It
// reads once per call; bytes left over make the main loop call again. Returning FALSE removes the
// watch.
gboolean onInput(GIOChannel*, GIOCondition, gpointer) {
    char buffer[4096];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
        // The game has gone: so do its views.
        quit();
        return FALSE;
    }
    for (ssize_t i = 0; i < got; ++i) {
        const char c = buffer[i];
        // The newline ending an overlong line only switches skipping off; the next line is read
        // normally.
        if (c == '\n') {
            if (!sSkippingLongLine) handleLine(sInput);
            sSkippingLongLine = false;
            sInput.clear();
        } else if (!sSkippingLongLine) {
            sInput += c;
            // Bounds the memory one line can take. The error is sent once, then the rest of that
            // line is dropped up to its newline.
            if (sInput.size() > wp::MAX_LINE) {
                sendError(0, "a line over the length limit was ignored");
                sSkippingLongLine = true;
                sInput.clear();
            }
        }
    }
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    // The real stdout is duplicated before descriptor 1 is pointed at stderr; the other way round
    // the pipe to the game would be lost. It comes before GTK starts, as libraries may print while
    // initialising.
    const int protocolOut = dup(STDOUT_FILENO);
    if (protocolOut < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 1;
    sOut = fdopen(protocolOut, "w");
    if (sOut == nullptr) return 1;
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "droppiece-webview: no display to open web views on\n");
        return 3;
    }
    GIOChannel* input = g_io_channel_unix_new(STDIN_FILENO);
    // Hang-up and error are watched as well, so that the game's end wakes onInput, whose read then
    // returns nothing and quits.
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onInput,
                   nullptr);
    // Commands may be sent from now on: the watch is set, and whatever arrives before the main
    // loop runs waits in the pipe.
    send("ready", {});
    gtk_main();
    g_io_channel_unref(input);
    std::fclose(sOut);
    return 0;
}
