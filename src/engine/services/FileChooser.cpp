/*
 * Asks the desktop portal over D-Bus to show an open-file dialog and reports the picked path
 * without blocking the caller. OpenFileChooser returns a FileChoice at once and starts a detached
 * thread in Run, which sends the request, waits for the portal's Response signal or a cancel, and
 * ends with one call to Finish. The FileChoice is what the two threads share; the signal handler
 * fills an Answer that stays within the worker thread.
 */
#include "engine/services/FileChooser.h"

#include <gio/gio.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "engine/Log.h"

namespace Quorvel::Engine {

std::string FileChoice::Path() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return path_;
}

std::string FileChoice::Error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

// path_ and error_ are stored before result_, so a reader that waits for the result finds the
// matching text already in place.
void FileChoice::Finish(Result r, std::string path, std::string error) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        path_ = std::move(path);
        error_ = std::move(error);
    }
    result_ = r;
}

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

struct Answer {
    bool got = false;
    guint32 response = 2;
    std::string uri;
};

void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                gpointer data) {
    auto* a = static_cast<Answer*>(data);
    guint32 response = 2;
    GVariant* results = nullptr;
    g_variant_get(params, "(u@a{sv})", &response, &results);
    a->got = true;
    a->response = response;
    if (results) {
        const gchar** uris = nullptr;
        // The & in the format borrows the strings from results, so the first URI is copied before
        // results is released and only the array is freed. Further URIs are ignored.
        if (g_variant_lookup(results, "uris", "^a&s", &uris) && uris && uris[0]) a->uri = uris[0];
        g_free(uris);
        g_variant_unref(results);
    }
}

void Run(std::shared_ptr<FileChoice> choice, std::string title, std::vector<FileFilter> filters) {
    // GLib would start a bus of its own (X11 autolaunch) where there is none: only an existing
    // session bus is asked.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    if ((!address || !*address) &&
        (!runtime || !*runtime || !std::filesystem::exists(std::string(runtime) + "/bus", ec))) {
        choice->Finish(FileChoice::Result::Unavailable, {}, "no session bus");
        return;
    }
    // Signals go to the context that was the thread's default at subscription, so this private one
    // must be pushed before that; OnResponse then runs on this thread, inside the wait loop.
    GMainContext* ctx = g_main_context_new();
    g_main_context_push_thread_default(ctx);
    GError* err = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
    auto finish = [&](FileChoice::Result r, std::string path, std::string error) {
        choice->Finish(r, std::move(path), std::move(error));
    };
    if (!bus) {
        finish(FileChoice::Result::Unavailable, {}, err ? err->message : "no session bus");
        if (err) g_error_free(err);
    } else {
        // The portal names its request object after our bus name and a token we choose, so the
        // answer can be listened for before the call returns.
        std::string sender = g_dbus_connection_get_unique_name(bus) ? g_dbus_connection_get_unique_name(bus) + 1 : "";
        // The unique name ":1.42" has lost its colon above and loses its dots here, giving "1_42",
        // the form the portal uses in request paths.
        for (char& c : sender)
            if (c == '.') c = '_';
        std::mt19937 rng{std::random_device{}()};
        const std::string token = "quorvel" + std::to_string(rng() % 1000000000u);
        const std::string handle = std::string(kPortalPath) + "/request/" + sender + "/" + token;
        Answer answer;
        const guint sub = g_dbus_connection_signal_subscribe(bus, kPortal, "org.freedesktop.portal.Request", "Response",
                                                             handle.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                             OnResponse, &answer, nullptr);
        GVariantBuilder opts;
        g_variant_builder_init(&opts, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&opts, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        g_variant_builder_add(&opts, "{sv}", "modal", g_variant_new_boolean(TRUE));
        if (!filters.empty()) {
            GVariantBuilder list;
            g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa(us))"));
            for (const auto& f : filters) {
                GVariantBuilder pats;
                g_variant_builder_init(&pats, G_VARIANT_TYPE("a(us)"));
                // In the portal's filter format 1 marks a MIME type, where 0 would mark a glob
                // pattern.
                for (const auto& m : f.mimeTypes) g_variant_builder_add(&pats, "(us)", 1u, m.c_str());
                g_variant_builder_add(&list, "(s@a(us))", f.name.c_str(), g_variant_builder_end(&pats));
            }
            g_variant_builder_add(&opts, "{sv}", "filters", g_variant_builder_end(&list));
        }
        // The 5000 ms limit covers only the portal's reply to the call; the player's choice
        // arrives later as the signal. The call consumes the floating variants, so they are not
        // released here.
        GVariant* ret = g_dbus_connection_call_sync(
            bus, kPortal, kPortalPath, "org.freedesktop.portal.FileChooser", "OpenFile",
            g_variant_new("(ss@a{sv})", "", title.c_str(), g_variant_builder_end(&opts)), G_VARIANT_TYPE("(o)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &err);
        if (!ret) {
            finish(FileChoice::Result::Unavailable, {}, err ? err->message : "no file chooser portal");
            if (err) g_error_free(err);
        } else {
            g_variant_unref(ret);
            // The player takes as long as they like; a cancel from our side only stops the wait.
            while (!answer.got && !choice->IsCancelled()) {
                // Empties the queue without blocking, so that IsCancelled is looked at again about
                // every 30 ms while nothing arrives.
                while (g_main_context_iteration(ctx, FALSE)) {
                }
                if (!answer.got) std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            // A cancel from our side ends as Dismissed, just like one made in the dialog.
            if (!answer.got) {
                finish(FileChoice::Result::Dismissed, {}, {});
            } else if (answer.response != 0 || answer.uri.empty()) {
                finish(FileChoice::Result::Dismissed, {}, {});
            } else {
                gchar* path = g_filename_from_uri(answer.uri.c_str(), nullptr, nullptr);
                if (path) {
                    finish(FileChoice::Result::Chosen, path, {});
                    g_free(path);
                } else {
                    finish(FileChoice::Result::Unavailable, {}, "not a local file: " + answer.uri);
                }
            }
        }
        // answer lives in this block, so the subscription that points to it has to end before the
        // block does.
        g_dbus_connection_signal_unsubscribe(bus, sub);
        g_object_unref(bus);
    }
    g_main_context_pop_thread_default(ctx);
    g_main_context_unref(ctx);
}

}  // namespace

std::shared_ptr<FileChoice> OpenFileChooser(const std::string& title, const std::vector<FileFilter>& filters) {
    auto choice = std::make_shared<FileChoice>();
    // Nothing joins the thread: it works on its own copies of title and filters and shares
    // ownership of choice, so the caller may drop its pointer at any time.
    std::thread(Run, choice, title, filters).detach();
    return choice;
}

}  // namespace Quorvel::Engine
